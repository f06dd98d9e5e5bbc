#pragma once

// A fresh directory for one test, removed with everything in it afterwards.

#include <string>
#include <string_view>

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;  // empty when missing
  bool Has(std::string_view name) const;
  void MakeDirectory(std::string_view name) const;

 private:
  std::string path_;
};
