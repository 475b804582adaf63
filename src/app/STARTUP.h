#pragma once
// Where the program's folders are, and the copy of the shipped data files into
// the per-user data folder at every start.

#include <QString>
#include <QStringList>

class STARTUP {
 public:
  // The folder above the one holding the running executable ("/" at the end):
  // the install prefix, or the build tree, which mirrors it.
  QString pathContents() const;
  // The shipped data files: <prefix>/share/quintora/IniFiles/.
  QString pathContIni() const;
  // <generic data location>/it.quintora.Quintora/
  QString pathAppData() const;
  // The data folder, home of the working databases: pathAppData + "IniFiles/".
  QString pathAppIni() const;

  // Creates the program folders and copies the shipped files into the data folder.
  void CreaCartelleProgramma() const;

  // Copies a file through a temporary name and a rename, so the destination is
  // either the whole new file or, on any failure, what was there before. A
  // folder at the destination is left alone and the copy fails. Durable: the
  // new file's data is on the disk before it takes the name. A copy made anew
  // at every start (the reference copy, the icon) need not wait for the disk,
  // which can take a good part of a second: a crash that lost it is mended by
  // the next start's copy, made before anything reads the file.
  enum class Durata { Durevole, RifattaAdOgniAvvio };
  static bool CopyThroughTemporary(const QString& source, const QString& destination,
                                   Durata durata = Durata::Durevole);

  // The shipped files, in the order they are processed.
  static QStringList ShippedFiles();

  // Test hooks: fixed folders in place of the computed ones (each ends with "/").
  QString overrideContIni;
  QString overrideAppData;
};
