#pragma once

// The door's text type: one length byte and at most 255 characters of code
// page 437. A field declared with a smaller maximum cuts longer values, the
// way a Pascal string[N] does, so no text can outgrow the screen or a record.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t Max = 255>
class PString {
  static_assert(Max >= 1 && Max <= 255, "a length byte holds at most 255");

 public:
  static constexpr std::size_t MaxLength = Max;

  constexpr PString() = default;
  constexpr PString(std::string_view text) { Assign(text); }
  constexpr PString(const char* text) : PString(std::string_view(text)) {}
  template <std::size_t Other>
  constexpr PString(const PString<Other>& other) {
    Assign(other.View());
  }

  constexpr void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), Max));
    std::copy_n(text.data(), length_, chars_.data());
  }

  // Appends as much of the text as still fits.
  constexpr PString& Append(std::string_view text) {
    const std::size_t room = Max - length_;
    const std::size_t count = std::min(text.size(), room);
    std::copy_n(text.data(), count, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + count);
    return *this;
  }
  constexpr PString& Append(char character) { return Append(std::string_view(&character, 1)); }
  template <std::size_t Other>
  constexpr PString& Append(const PString<Other>& text) {
    return Append(text.View());
  }
  template <typename Text>
  constexpr PString& operator+=(const Text& text) {
    return Append(text);
  }

  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  // The bound is already true; stating it keeps the optimiser's bounds
  // checker from seeing a read past a short field.
  constexpr std::string_view View() const { return {chars_.data(), std::min<std::size_t>(length_, Max)}; }
  std::string Str() const { return std::string(View()); }

  // Zero-based, unlike Pascal's s[1]; the caller stays below Length().
  constexpr char operator[](std::size_t index) const { return chars_[index]; }

  constexpr void Truncate(std::size_t length) {
    length_ = static_cast<std::uint8_t>(std::min<std::size_t>(length, length_));
  }

  friend constexpr bool operator==(const PString& left, std::string_view right) { return left.View() == right; }
  template <std::size_t Other>
  friend constexpr bool operator==(const PString& left, const PString<Other>& right) {
    return left.View() == right.View();
  }

 private:
  std::uint8_t length_ = 0;
  std::array<char, Max> chars_{};
};

using Text255 = PString<255>;

// Pascal's "+": the result is a full-width text, cut at 255 characters.
template <std::size_t Max, typename Right>
constexpr Text255 operator+(const PString<Max>& left, const Right& right) {
  Text255 result(left.View());
  result.Append(right);
  return result;
}
template <std::size_t Max>
constexpr Text255 operator+(std::string_view left, const PString<Max>& right) {
  Text255 result(left);
  result.Append(right.View());
  return result;
}
