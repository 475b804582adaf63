#pragma once
// Where the program's folders are, and the copy of the shipped data files into
// the per-user data folder at every start.

#include <QString>
#include <QList>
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

  // Creates the program folders and copies the shipped files into the data
  // folder. What it could not make is kept for the start to say
  // (NonCopiati, ErroreCartella).
  void CreaCartelleProgramma();

  // A shipped file that the last CreaCartelleProgramma could not copy into
  // the data folder: missing there, or (`restaQuelloDiPrima`) the file an
  // earlier start copied still in its place, not renewed. The system's
  // reason (errno), 0 when it cannot be told; `dalProgramma` when the fault
  // is the shipped file's (missing from the install: ENOENT; unreadable),
  // not the data folder's.
  struct NonCopiato {
    QString nome;
    int errore = 0;
    bool dalProgramma = false;
    qint64 dimensione = 0;  // the shipped file's size
    bool restaQuelloDiPrima = false;
    QString sorgente = {};  // the shipped file (pathContIni + nome)
  };
  const QList<NonCopiato>& NonCopiati() const { return nonCopiati_; }
  // Why the data folder (or the program folder above it) could not be
  // created: the system's reason, 0 when it was (or was there).
  int ErroreCartella() const { return erroreCartella_; }

  // Copies a file through a temporary name and a rename, so the destination is
  // either the whole new file or, on any failure, what was there before. A
  // folder at the destination is left alone and the copy fails. Durable: the
  // new file's data is on the disk before it takes the name. A copy made anew
  // at every start (the reference copy, the icon) need not wait for the disk,
  // which can take a good part of a second: a crash that lost it is mended by
  // the next start's copy, made before anything reads the file.
  enum class Durata { Durevole, RifattaAdOgniAvvio };
  // `errore`, when given, gets the system's reason of a failure (errno; 0 when
  // none can be told, a folder at the destination say), and `dallaSorgente`
  // whether it was the source that could not be read.
  static bool CopyThroughTemporary(const QString& source, const QString& destination,
                                   Durata durata = Durata::Durevole, int* errore = nullptr,
                                   bool* dallaSorgente = nullptr);

  // Makes `cartella` and the folders above it that are missing: 0 once it is
  // there, else the system's reason the first missing one could not be made.
  static int CreaCartella(const QString& cartella);

  // The shipped files, in the order they are processed.
  static QStringList ShippedFiles();

  // Test hooks: fixed folders in place of the computed ones (each ends with "/").
  QString overrideContIni;
  QString overrideAppData;

 private:
  QList<NonCopiato> nonCopiati_;
  int erroreCartella_ = 0;
};
