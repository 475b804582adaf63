#pragma once
// The end of a file written whole or not at all through a QSaveFile (which
// writes a file of its own beside the one named, and gives it the name only
// once committed). A QSaveFile keeps what is written in a buffer, and its
// commit writes that buffer out without reading the result: a disk that
// refuses the last bytes would still see the short file take the name. Here
// every step is read: the buffer written out, the bytes sent to the disk
// (fsync), the name taken.

#include <QFileDevice>
#include <QString>

class QSaveFile;

namespace scrittura {

// Ends the write of `file` (written at `percorso`): true once the file holds
// every byte written, on the disk, under its name. False, with the system's
// words in `errore` (and the file's error as it failed in `codice`), when
// any step failed, or a write before it did: the write is given up, nothing
// is left beside the file, and whatever had the name before keeps it as it
// was.
bool Completa(QSaveFile& file, const QString& percorso, QString* errore = nullptr,
              QFileDevice::FileError* codice = nullptr);

}  // namespace scrittura
