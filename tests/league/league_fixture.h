/*
 * Builds a packet in steps: a TestBoard holds the key pair, ScopeWith makes the lists, PacketBody
 * puts them under the board's name and key, and Signed gives the bytes of the finished file.
 */
#pragma once

// Boards with fixed keys and packets made of hand-written lists.

#include <sodium.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "league/league_body.h"
#include "league/league_members.h"
#include "league/signed_file.h"

struct TestBoard {
  std::string Name;
  std::unique_ptr<SecretKey> Secret = std::make_unique<SecretKey>();
  PublicKey Key{};

  // The key pair follows from the seed byte alone, so boards meant to differ need different bytes,
  // and the keys are the same in each run.
  TestBoard(std::string name, unsigned char seedByte) : Name(std::move(name)) {
    StartSodium();
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::fill(std::begin(seed), std::end(seed), seedByte);
    crypto_sign_seed_keypair(Key.data(), Secret->Bytes.data(), seed);
  }
  LeagueMember Member() const { return {Key, Name, ""}; }
};

using Entries = std::vector<LeagueEntry>;

// Every list kept and empty, then the lists given.
inline LeagueScope ScopeWith(std::optional<Period> period, std::initializer_list<std::pair<int, Entries>> lists) {
  LeagueScope scope;
  scope.Of = period;
  for (const auto& [number, entries] : lists) scope.Lists[number - 1].Entries = entries;
  return scope;
}

inline LeagueBody PacketBody(const TestBoard& board, std::uint64_t sequence, std::vector<LeagueScope> scopes) {
  LeagueBody body;
  body.Board = board.Name;
  body.Key = KeyText(board.Key);
  body.Made = 1'800'000'000;
  body.Sequence = sequence;
  body.Scopes = std::move(scopes);
  return body;
}

// The body is signed as given, whatever key it names, so a test can sign with one board a body
// that names another.
inline std::string Signed(const TestBoard& board, const LeagueBody& body) {
  return SignedFile(BodyJson(body), *board.Secret);
}
