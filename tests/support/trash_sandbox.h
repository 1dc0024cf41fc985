// A test fixture for file operations: every test works in its own temporary
// folder with the home trash inside it (XDG_DATA_HOME), so no test reaches
// the real trash; injected failures and the write budget are reset after it.
// With it come the checks of what an operation left: a tree's content, and
// that no file of a tree was lost between two places.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "tests/engine/engine_fixture.h"

class TrashSandboxTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel_files_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    const char* old = std::getenv("XDG_DATA_HOME");
    had_xdg_ = old != nullptr;
    if (had_xdg_) old_xdg_ = old;
    ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  }
  void TearDown() override {
    platform::clear_injected_failures();
    platform::set_write_budget(-1);
    if (had_xdg_) {
      ::setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string p(const std::string& rel) const { return root_ + "/" + rel; }

  static void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  using Tree = std::map<std::string, std::string>;
  // A folder's whole content: relative path -> bytes ("<dir>" for folders,
  // "-> target" for links).
  static Tree tree(const std::string& dir) {
    Tree out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string rel = std::filesystem::relative(e.path(), dir).string();
      if (e.is_symlink()) {
        out[rel] = "-> " + std::filesystem::read_symlink(e.path()).string();
      } else if (e.is_directory()) {
        out[rel] = "<dir>";
      } else {
        out[rel] = read(e.path().string());
      }
    }
    return out;
  }
  // A file's bytes under the name "", or a folder's tree; empty when nothing
  // is there.
  static Tree content(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
    if (!std::filesystem::exists(st)) return {};
    if (!std::filesystem::is_directory(st)) return {{"", read(path)}};
    return tree(path);
  }
  // True when every file and link of before stands byte-identical at one of
  // the two places (an entry taken apart between them loses nothing).
  static bool nothing_lost(const Tree& before, const std::string& a, const std::string& b) {
    const auto at_a = content(a), at_b = content(b);
    for (const auto& [rel, bytes] : before) {
      if (bytes == "<dir>") continue;
      const auto in_a = at_a.find(rel), in_b = at_b.find(rel);
      if ((in_a == at_a.end() || in_a->second != bytes) && (in_b == at_b.end() || in_b->second != bytes)) {
        return false;
      }
    }
    return true;
  }
  // Every path of the sandbox, to be handed to the unprivileged user, except
  // the entries of another user in foreign and what lies inside them.
  std::vector<std::string> sandbox_paths(const std::vector<std::string>& foreign) const {
    std::vector<std::string> out{root_};
    for (auto it = std::filesystem::recursive_directory_iterator(root_); it != std::filesystem::recursive_directory_iterator(); ++it) {
      const std::string path = it->path().string();
      if (std::find(foreign.begin(), foreign.end(), path) != foreign.end()) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      out.push_back(path);
    }
    return out;
  }

  std::string root_, old_xdg_;
  bool had_xdg_ = false;
};
