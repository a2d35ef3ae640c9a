// UserFiles: the list files kept beside the executable ("Aliases.txt", "ign.txt"), read at start, written at close.
#pragma once

#include "text/Cp1251.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

namespace morva {

// Each file holds one list entry per line; CR LF, a lone CR or a lone LF ends a line when read, and every line
// written ends with CR LF. Files of older versions are Windows-1251, newer ones may be UTF-8: a file is written back
// in the encoding it was read in (Windows-1251 for one never read), unless it now holds a character Windows-1251
// lacks, which makes it UTF-8 with a byte-order mark.
//
// The files live in the executable's folder. Where that folder cannot be written (an installation under
// Program Files), a file goes to the per-user data folder instead, and from then on that copy is the one read,
// until a later write to the executable's folder succeeds and removes it. Every write goes to a temporary file
// first and replaces the old file only once complete, so a failed write never leaves a cut or empty file.
// Plain value type; UI thread in practice.
class UserFiles
{
public:
    UserFiles() = default;
    UserFiles(QString exeDir, QString dataDir) : m_exeDir(std::move(exeDir)), m_dataDir(std::move(dataDir)) {}

    const QString& exeDir() const { return m_exeDir; }
    const QString& dataDir() const { return m_dataDir; }

    // The copy a read uses: the data folder's when it exists, otherwise the executable folder's.
    QString readPath(const QString& fileName) const;
    // The lines of the file (UTF-8); empty when it is missing or unreadable. Remembers the file's encoding.
    std::vector<std::string> load(const QString& fileName);
    // Writes the lines whole; false with error set when neither folder could take the file.
    bool save(const QString& fileName, const std::vector<std::string>& lines, QString* error = nullptr) const;

    static std::vector<std::string> splitLines(std::string_view bytes);
    static std::string joinLines(const std::vector<std::string>& lines);

private:
    QString m_exeDir;
    QString m_dataDir;
    std::map<QString, text::FileEncoding> m_encodings; // of the files read, by name
};

} // namespace morva
