// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playlist/FolderWalk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The names of one folder's entries as the folder walk reads them, kept one after another in
// buffers that live from folder to folder (Clear keeps their room), so that a folder of
// thousands of files costs no allocation per name until its entries are made.
class TFolderListing final {
 public:
  void Clear();
  // A name as the file system gives it.
  void Add(std::string_view name);
  // Puts the names in NameLess's order.
  void Sort();

  int Count() const { return static_cast<int>(names_.size()); }
  std::string_view Bytes(int index) const;
  std::u16string_view Text(int index) const;

  // Appends each name as an entry: its path (the prefix, a folder's text ending in "/", then the
  // name) and its text (the name up to its last ".").
  void AppendEntries(std::u16string_view prefix, TEntryBlock& block) const;

 private:
  struct TSpan {
    std::uint32_t start;
    std::uint32_t length;
  };
  struct TName {
    TSpan bytes;
    TSpan units;
    TSpan key;
    // Eight bytes of the key from where the folder's keys begin to differ, read as one number:
    // most comparisons end with it.
    std::uint64_t lead;
  };
  std::string_view Bytes(const TName& name) const;
  std::u16string_view Units(const TName& name) const;
  std::string_view Key(const TName& name) const;

  std::string bytes_;
  std::u16string units_;
  std::string keys_;
  std::vector<TName> names_;
};
