// A private folder for one test or run, made in the temporary folder the
// environment names (TMPDIR, else the system's) or in a given parent, and
// removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>
#ifdef _WIN32
#include <direct.h>
#endif

namespace limn::test {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "limn-test", const std::filesystem::path& parent = {}) {
    const std::filesystem::path in = parent.empty() ? std::filesystem::temp_directory_path() : parent;
#ifdef _WIN32
    // No mkdtemp: random names, each created only when it does not exist.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = in / (prefix + "-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot create a folder in " + in.string());
#else
    std::string pattern = (in / (prefix + "-XXXXXX")).string();
    if (!make_unique_folder(pattern)) throw std::runtime_error("cannot create a folder like " + pattern);
    path_ = pattern;
#endif
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    // Tests leave folders without permissions behind; removal must not stop there.
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code ignored;
      if (it->symlink_status(ignored).type() == fs::file_type::directory) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder; File("") is the folder itself with a trailing '/'.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  // Replaces the pattern's XXXXXX and makes the folder, which must be new.
  static bool make_unique_folder(std::string& pattern) {
#ifdef _WIN32
    // The runtime has no mkdtemp; a folder in the user's own temporary
    // folder needs no closing to others.
    return _mktemp_s(pattern.data(), pattern.size() + 1) == 0 && ::_mkdir(pattern.c_str()) == 0;
#else
    return ::mkdtemp(pattern.data()) != nullptr;
#endif
  }

  std::filesystem::path path_;
};

}  // namespace limn::test
