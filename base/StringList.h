// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A list of strings that tells its owner about every change through OnChange.
//
// BeginUpdate/EndUpdate batch changes: while an update is open (they nest) no notification is
// sent, and the closing EndUpdate sends one when anything changed in between. Block insertion
// and mass deletion are single operations, so a large playlist is filled or thinned in linear
// time with one notification.
class TStringList final {
 public:
  TStringList() = default;
  Q_DISABLE_COPY_MOVE(TStringList)

  std::function<void(TStringList* Sender)> OnChange;

  int Count() const { return static_cast<int>(FStrings.size()); }
  const QString& operator[](int index) const { return FStrings.at(index); }
  void SetString(int index, const QString& text);
  const QStringList& List() const { return FStrings; }

  // Returns the position of the new string.
  int Add(const QString& text);
  void Insert(int index, const QString& text);
  // Inserts texts, in their order, as one block starting at index (0 to Count).
  void InsertBlock(int index, const QStringList& texts);
  void Delete(int index);
  // Deletes every listed position (any order, duplicates allowed; positions outside the list
  // are ignored) in one pass; the remaining strings keep their order.
  void DeleteIndices(QList<int> indices);
  // Takes the string at from out and puts it back so that it ends up at to.
  void Move(int from, int to);
  void Exchange(int index1, int index2);
  void Clear();
  void Assign(const QStringList& texts);
  void Assign(const TStringList& source) { Assign(source.FStrings); }

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

 private:
  void Changed();

  QStringList FStrings;
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;
};
