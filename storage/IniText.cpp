// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/IniText.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

#include <vector>

namespace {

const QString kGeneral = QStringLiteral("General");

// Far more than any value of the program needs (a path as a URL runs to 12 KiB at most); a
// longer line is junk, and kept it would be written again at every change.
constexpr qsizetype kMaxLineBytes = qsizetype{64} * 1024;

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

// The C escapes of control characters: the letter after the backslash, and what it stands for.
constexpr char16_t kControlEscapes[][2] = {{u'a', u'\a'}, {u'b', u'\b'}, {u'f', u'\f'},
                                           {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'},
                                           {u'v', u'\v'}};

// Appends the unit's last digits in hexadecimal, as many as asked.
void AppendHex(QString& text, char16_t unit, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    text += QLatin1Char(kHex[(unit >> shift) & 0xF]);
}

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// A section or key as written: "%XX" and "%UXXXX" stand for characters, "\" for "/".
QString UnescapedKey(QStringView text) {
  QString key;
  key.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\') {
      key += u'/';
      continue;
    }
    if (c == u'%') {
      const bool wide = i + 1 < text.size() && text[i + 1] == u'U';
      const qsizetype digits = wide ? 4 : 2;
      const qsizetype start = i + 1 + (wide ? 1 : 0);
      int value = 0;
      bool valid = start + digits <= text.size();
      for (qsizetype k = 0; valid && k < digits; ++k) {
        const int digit = HexValue(text[start + k]);
        valid = digit >= 0;
        value = value * 16 + digit;
      }
      if (valid) {
        key += QChar(static_cast<char16_t>(value));
        i = start + digits - 1;
        continue;
      }
    }
    key += c;
  }
  return key;
}

QString EscapedKey(const QString& key) {
  QString text;
  text.reserve(key.size());
  for (const QChar c : key) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
        u == u'_' || u == u'-' || u == u'.') {
      text += c;
    } else if (u == u'/') {
      text += u'\\';
    } else if (u < 0x100) {
      text += u'%';
      AppendHex(text, u, 2);
    } else {
      text += QStringLiteral("%U");
      AppendHex(text, u, 4);
    }
  }
  return text;
}

// A value as written: backslash escapes anywhere, quotes that keep separators and blanks, ";"
// outside quotes starting a comment, "," outside quotes separating the parts of a list.
QString UnescapedValue(QStringView text) {
  QStringList parts;
  QString part;
  // The part's length up to its last character that is not an unquoted blank.
  qsizetype kept = 0;
  bool quoted = false;
  const auto endPart = [&] {
    part.truncate(kept);
    parts << part;
    part.clear();
    kept = 0;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'"') {
      quoted = !quoted;
      kept = part.size();
      continue;
    }
    if (!quoted && c == u';') break;
    if (!quoted && c == u',') {
      endPart();
      continue;
    }
    if (!quoted && IsBlank(c)) {
      if (!part.isEmpty()) part += c;
      continue;
    }
    if (c == u'\\' && i + 1 < text.size()) {
      const QChar next = text[++i];
      if (next == u'x') {
        int value = 0;
        int digits = 0;
        while (digits < 4 && i + 1 < text.size() && HexValue(text[i + 1]) >= 0) {
          value = value * 16 + HexValue(text[++i]);
          ++digits;
        }
        part += QChar(static_cast<char16_t>(value));
      } else {
        // \\, \", \' and any other character stand for themselves.
        const auto* control = std::find_if(std::begin(kControlEscapes), std::end(kControlEscapes),
                                           [next](const auto& pair) { return pair[0] == next; });
        part += control != std::end(kControlEscapes) ? QChar((*control)[1]) : next;
      }
      kept = part.size();
      continue;
    }
    part += c;
    kept = part.size();
  }
  endPart();
  QString value = parts.size() == 1 ? parts.first() : parts.join(QStringLiteral(", "));
  if (value.startsWith(QStringLiteral("@@"))) value.remove(0, 1);
  return value;
}

QString EscapedValue(const QString& value) {
  QString text;
  text.reserve(value.size() + 2);
  if (value.startsWith(u'@')) text += u'@';
  bool quote = !value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back()));
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    const char16_t u = c.unicode();
    if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
      text += c;
      text += value[++i];
      continue;
    }
    if (u == u'\\' || u == u'"') {
      text += u'\\';
      text += c;
      continue;
    }
    const auto* control = std::find_if(std::begin(kControlEscapes), std::end(kControlEscapes),
                                       [u](const auto& pair) { return pair[1] == u; });
    if (control != std::end(kControlEscapes)) {
      text += u'\\';
      text += QChar((*control)[0]);
      continue;
    }
    if (u < 0x20 || u == 0x7F || c.isSurrogate()) {
      // A lone surrogate has no UTF-8 form: written as its number, it comes back as it was.
      text += QStringLiteral("\\x");
      AppendHex(text, u, 4);
      continue;
    }
    quote = quote || u == u';' || u == u',' || u == u'=' || u == u'#';
    text += c;
  }
  return quote ? u'"' + text + u'"' : text;
}

}  // namespace

TIniRead ParseIni(const QByteArray& bytes) {
  TIniRead read;
  QString section;  // "" for the file's own values
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    const QByteArrayView raw(bytes.constData() + start, end - start);
    start = end + 1;
    if (raw.size() > kMaxLineBytes || !raw.isValidUtf8()) {
      ++read.droppedLines;
      continue;
    }
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype close = line.indexOf(u']');
      const QStringView name = QStringView(line).mid(1, close < 0 ? -1 : close - 1);
      // "[General]" holds the file's own values; a group of that name is written "[%General]".
      if (name.compare(kGeneral, Qt::CaseInsensitive) == 0)
        section.clear();
      else if (name.startsWith(u'%') && name.mid(1).compare(kGeneral, Qt::CaseInsensitive) == 0)
        section = name.mid(1).toString();
      else
        section = UnescapedKey(name);
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0) continue;
    const QString key = UnescapedKey(QStringView(line).left(equals).trimmed());
    if (key.isEmpty()) continue;
    read.values[section.isEmpty() ? key : section + u'/' + key] =
        UnescapedValue(QStringView(line).mid(equals + 1));
  }
  return read;
}

QByteArray IniBytes(const TIniValues& values) {
  // Sections in the order of their names, the file's own values first.
  std::map<QString, std::vector<const TIniValues::value_type*>> sections;
  for (const auto& entry : values) {
    const qsizetype slash = entry.first.lastIndexOf(u'/');
    sections[slash < 0 ? QString() : entry.first.left(slash)].push_back(&entry);
  }
  QString text;
  for (const auto& [section, entries] : sections) {
    if (!text.isEmpty()) text += u'\n';
    // A section of the program's own called "General" must not read as the file's own values.
    text += u'[' +
            (section.isEmpty() ? kGeneral
                               : (section.compare(kGeneral, Qt::CaseInsensitive) == 0
                                      ? QStringLiteral("%") + section
                                      : EscapedKey(section))) +
            QStringLiteral("]\n");
    for (const auto* entry : entries) {
      const qsizetype slash = entry->first.lastIndexOf(u'/');
      text += EscapedKey(entry->first.mid(slash + 1)) + u'=' + EscapedValue(entry->second) + u'\n';
    }
  }
  return text.toUtf8();
}
