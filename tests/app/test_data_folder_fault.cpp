// What keeps the data folder from being written, as the start finds it and
// says it: found from what the folder takes (a file made there and gone) and
// from what the start's copy could not make, never from a guess; said in one
// message, first, with the folder, the true reason, the files that could not
// be copied, what that does to each part of the program, and what to do; the
// start's messages that only say what the fault does to one file become its
// lines, the others stay as they are.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

#include "CartellaDati.h"
#include "DiscoPiccolo.h"
#include "STARTUP.h"
#include "TestSupport.h"

namespace {

using avvio::GuastoCartella;
using avvio::Messaggio;
using Tipo = GuastoCartella::Tipo;

STARTUP::NonCopiato NonCopiato(const char* nome, int errore, bool dalProgramma = false, qint64 dimensione = 0) {
  return {QString::fromLatin1(nome), errore, dalProgramma, dimensione};
}

TEST(DataFolderFault, IsFoundFromWhatTheFolderTakesAndWhatTheCopyMet) {
  enum class Cartella { Scrivibile, NonScrivibile, Assente };
  const struct {
    const char* nome;
    Cartella cartella;
    int erroreCartella;
    QList<STARTUP::NonCopiato> nonCopiati;
    Tipo tipo;
    int errore;
    int elencati;  // the files the fault says it could not copy
  } casi[] = {
      {"a folder that takes a file", Cartella::Scrivibile, 0, {}, Tipo::Nessuno, 0, 0},
      {"a folder the program may not write in", Cartella::NonScrivibile, 0, {}, Tipo::SenzaPermesso, EACCES, 0},
      {"a folder not made, for no fault of its own", Cartella::Assente, 0, {}, Tipo::Nessuno, 0, 0},
      {"a folder that could not be made", Cartella::Assente, ENOTDIR,
       {NonCopiato("Quintora.s3db", ENOTDIR), NonCopiato("UserData.s3db", ENOTDIR)}, Tipo::NonCreata, ENOTDIR, 2},
      {"copies refused for a full disk", Cartella::Scrivibile, 0,
       {NonCopiato("Quintora.s3db", ENOSPC), NonCopiato("Quintora_ini.s3db", ENOSPC)}, Tipo::Pieno, ENOSPC, 2},
      {"a copy refused by the disk", Cartella::Scrivibile, 0, {NonCopiato("UserData.s3db", EIO)}, Tipo::Altro, EIO,
       1},
      {"a file missing from the program", Cartella::Scrivibile, 0,
       {NonCopiato("QNT_128.png", ENOENT, true)}, Tipo::Nessuno, 0, 0},
      {"a file refused, then there all the same", Cartella::Scrivibile, 0, {NonCopiato("Presente.s3db", ENOSPC)},
       Tipo::Nessuno, 0, 0},
      {"a file renewed at every start not renewed for a full disk, the old one there", Cartella::Scrivibile, 0,
       {{"Presente.s3db", ENOSPC, false, 0, true}}, Tipo::Pieno, ENOSPC, 1},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir dir;
    const QString cartella = dir.path() + "/IniFiles/";
    if (c.cartella != Cartella::Assente) ASSERT_TRUE(QDir().mkpath(cartella));
    {
      QFile presente(cartella + "Presente.s3db");
      if (c.cartella != Cartella::Assente) ASSERT_TRUE(presente.open(QIODevice::WriteOnly));
    }
    std::optional<testsupport::PermissionsBind> permessi;
    if (c.cartella == Cartella::NonScrivibile) {
      ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner));
      permessi.emplace();
    }
    const GuastoCartella g = avvio::EsaminaCartella(cartella, c.nonCopiati, c.erroreCartella);
    permessi.reset();
    QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(g.tipo, c.tipo);
    EXPECT_EQ(g.errore, c.errore);
    EXPECT_EQ(g.nonCopiati.size(), c.elencati);
    if (c.cartella != Cartella::Assente)
      EXPECT_EQ(QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList{"Presente.s3db"})
          << "nothing left behind by the look";
  }
}

// A disk mounted read-only is said as that, not as a want of permission.
TEST(DataFolderFault, ADiskMountedReadOnlyIsSaidAsSuch) {
  testsupport::DiscoPiccolo disco(2);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString cartella = disco.Cartella() + "IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(disco.Cartella()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                    nullptr),
            0);
  const GuastoCartella g = avvio::EsaminaCartella(cartella, {}, 0);
  EXPECT_EQ(g.tipo, Tipo::SolaLettura);
  EXPECT_EQ(g.errore, EROFS);
  const Messaggio m = avvio::MessaggioCartella(g, {});
  EXPECT_EQ(m.testo, "La cartella dei dati si può solo leggere.");
  EXPECT_TRUE(m.spiegazione.contains("Il disco che la contiene è montato in sola lettura"))
      << qPrintable(m.spiegazione);
  EXPECT_FALSE(m.spiegazione.contains("permesso")) << qPrintable(m.spiegazione);
}

// A disk with room but no inode left is said as that, never as a disk
// without room: a folder there that takes no new file, and one that could
// not be made there.
TEST(DataFolderFault, ADiskWithNoInodeLeftIsSaidAsSuch) {
  for (const bool fatta : {true, false}) {
    SCOPED_TRACE(fatta ? "the folder there" : "the folder to be made");
    testsupport::DiscoPiccolo disco(64, 32);
    if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
    const QString cartella = disco.Cartella() + "IniFiles/";
    if (fatta) ASSERT_TRUE(QDir().mkpath(cartella));
    ASSERT_TRUE(disco.EsaurisciInode());
    const int errore = fatta ? 0 : STARTUP::CreaCartella(cartella);
    EXPECT_EQ(errore, fatta ? 0 : ENOSPC);
    const GuastoCartella g =
        avvio::EsaminaCartella(cartella, {NonCopiato("Quintora.s3db", ENOSPC, false, 6549504)}, errore);
    EXPECT_EQ(g.tipo, fatta ? Tipo::SenzaInode : Tipo::NonCreata);
    const Messaggio m = avvio::MessaggioCartella(g, {});
    EXPECT_EQ(m.testo, fatta ? "Il disco della cartella dei dati non può contenere altri file."
                             : "La cartella dei dati non si può creare.");
    EXPECT_TRUE(m.spiegazione.contains("ha esaurito gli inode")) << qPrintable(m.spiegazione);
    // What to do: remove files, whatever their size, never make folders.
    EXPECT_TRUE(m.spiegazione.contains("Togli dal disco i file che non servono (conta il loro numero, non la loro "
                                       "dimensione) e riavvia il programma"))
        << qPrintable(m.spiegazione);
    for (const char* falso : {"è pieno", "abbastanza spazio", ": servono", "devono esistere", "Libera spazio"})
      EXPECT_FALSE(m.spiegazione.contains(QLatin1String(falso))) << falso << "\n" << qPrintable(m.spiegazione);
  }
}

// The one message: the folder, the true reason, the files not copied (with
// what they need, on a full disk), the lines of the messages it takes the
// place of (each once, in their order), and what to do. The start's other
// messages follow, in their order; one that says more than the folder's
// fault stays, with its explanation without the folder.
TEST(DataFolderFault, IsSaidOnceFirstWithTheLinesOfTheMessagesItTakes) {
  GuastoCartella g;
  g.tipo = Tipo::Pieno;
  g.errore = ENOSPC;
  g.cartella = "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles/";
  g.nonCopiati = {NonCopiato("Quintora.s3db", ENOSPC, false, 6549504),
                  NonCopiato("Quintora_ini.s3db", ENOSPC, false, 6549504)};
  g.libero = 3565158;
  Messaggio archivio{"Quintora", "Impossibile aprire l'archivio delle estrazioni.", "Il file ... non c'è."};
  archivio.nellaCartella = "l'archivio delle estrazioni non c'è: le estrazioni, le statistiche e i premi restano vuoti";
  const Messaggio altro{"Quintora", "Il file dei sistemi salvati era vuoto ed è stato ricreato.", "..."};
  Messaggio elenco{"Quintora", "Un salvataggio non è stato fatto.", "L'elenco, e la cartella."};
  elenco.nellaCartella = "l'elenco dei salvataggi non fatti non si può togliere dalla cartella\nuna seconda riga";
  elenco.seCartellaDetta = "L'elenco.";
  Messaggio doppio{"Quintora", "Un altro.", "..."};
  doppio.nellaCartella = "una seconda riga";

  const QList<Messaggio> detti = avvio::UnMessaggioPerLaCartella(g, {archivio, altro, elenco, doppio});
  ASSERT_EQ(detti.size(), 3);
  EXPECT_EQ(detti[0].titolo, "Quintora");
  EXPECT_EQ(detti[0].testo, "Il disco della cartella dei dati è pieno.");
  EXPECT_EQ(detti[0].spiegazione,
            "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles\n"
            "Sul disco che la contiene non c'è abbastanza spazio (liberi: 3,4 MB).\n"
            "Non è stato possibile copiarvi l'archivio delle estrazioni (Quintora.s3db) e la copia di riferimento "
            "dell'archivio (Quintora_ini.s3db): servono 12,5 MB.\n\n"
            "Per questo:\n"
            "- l'archivio delle estrazioni non c'è: le estrazioni, le statistiche e i premi restano vuoti;\n"
            "- l'elenco dei salvataggi non fatti non si può togliere dalla cartella;\n"
            "- una seconda riga.\n\n"
            "Libera spazio sul disco e riavvia il programma: i file che mancano vengono copiati da sé.");
  EXPECT_EQ(detti[1], altro);
  EXPECT_EQ(detti[2].testo, elenco.testo);
  EXPECT_EQ(detti[2].spiegazione, "L'elenco.");
  EXPECT_TRUE(detti[2].nellaCartella.isEmpty());

  // No fault: every message as it is.
  const QList<Messaggio> tutti{archivio, altro, elenco, doppio};
  EXPECT_EQ(avvio::UnMessaggioPerLaCartella(GuastoCartella{}, tutti), tutti);
}

// A file renewed at every start that could not be renewed (a full disk) is
// said as not copied, with the old one that stays in its place.
TEST(DataFolderFault, AFileNotRenewedIsSaidWithTheOldOneThatStays) {
  GuastoCartella g;
  g.tipo = Tipo::Pieno;
  g.errore = ENOSPC;
  g.cartella = "/dati/IniFiles/";
  g.nonCopiati = {{"Quintora_ini.s3db", ENOSPC, false, 6549504, true}};
  const Messaggio m = avvio::MessaggioCartella(g, {});
  EXPECT_EQ(m.testo, "Il disco della cartella dei dati è pieno.");
  EXPECT_TRUE(m.spiegazione.contains("Non è stato possibile copiarvi la copia di riferimento dell'archivio "
                                     "(Quintora_ini.s3db: resta il file di prima): servono 6,2 MB."))
      << qPrintable(m.spiegazione);
  EXPECT_EQ(avvio::MotivoNonCopiato(g, "Quintora_ini.s3db"), QString()) << "it is there: nothing said missing";
}

// Each fault with its reason and what to do; a file refused for another
// reason than the folder's says its own.
TEST(DataFolderFault, EachFaultSaysItsTrueReasonAndWhatToDo) {
  const struct {
    Tipo tipo;
    int errore;
    const char* testo;
    const char* perche;
    const char* rimedio;
  } casi[] = {
      {Tipo::NonCreata, ENOTDIR, "La cartella dei dati non si può creare.",
       "Il programma non ha potuto crearla: al posto di una delle cartelle che la devono contenere c'è un file.",
       "Togli o rinomina il file che sta al posto di una delle cartelle che la devono contenere e riavvia il "
       "programma: i file che mancano vengono copiati da sé."},
      {Tipo::NonCreata, EACCES, "La cartella dei dati non si può creare.",
       "Il programma non ha potuto crearla: non ha il permesso di scrivere nella cartella che la deve contenere.",
       "Dai il permesso di scrivere nella cartella che la deve contenere e riavvia il programma: i file che mancano "
       "vengono copiati da sé."},
      {Tipo::NonCreata, EROFS, "La cartella dei dati non si può creare.",
       "Il programma non ha potuto crearla: il disco che la deve contenere è montato in sola lettura.",
       "Rendi di nuovo scrivibile il disco (montalo in lettura e scrittura) e riavvia il programma"},
      {Tipo::SolaLettura, EROFS, "La cartella dei dati si può solo leggere.",
       "Il disco che la contiene è montato in sola lettura: il programma non vi può scrivere nulla.",
       "Chiudi il programma, rendi di nuovo scrivibile il disco (montalo in lettura e scrittura) e riavvia il "
       "programma."},
      {Tipo::SenzaPermesso, EACCES, "La cartella dei dati si può solo leggere.",
       "Il programma non ha il permesso di scrivere in questa cartella.",
       "Chiudi il programma, dai il permesso di scrittura alla cartella e riavvia il programma."},
      {Tipo::Pieno, EDQUOT, "Il disco della cartella dei dati è pieno.",
       "La quota di spazio sul disco concessa a questo utente è esaurita.",
       "Libera spazio sul disco e riavvia il programma"},
      {Tipo::SenzaInode, ENOSPC, "Il disco della cartella dei dati non può contenere altri file.",
       "Sul disco che la contiene non si possono creare altri file: ha esaurito gli inode, le voci con cui tiene "
       "conto dei file, anche se ha ancora 64,0 MB liberi.",
       "Togli dal disco i file che non servono (conta il loro numero, non la loro dimensione) e riavvia il "
       "programma"},
      {Tipo::Altro, EIO, "La cartella dei dati non si può scrivere.",
       "Il sistema rifiuta di scriverci: errore di input/output del disco.",
       "Controlla il disco che la contiene e riavvia il programma."},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.testo);
    GuastoCartella g;
    g.tipo = c.tipo;
    g.errore = c.errore;
    g.cartella = "/dati/IniFiles/";
    // (Room that is there, and a size a full disk would say is needed: a
    // disk without inodes says the first and not the second.)
    const bool inode = c.tipo == Tipo::SenzaInode;
    g.libero = inode ? 64LL << 20 : -1;
    g.nonCopiati = {NonCopiato("UserData.s3db", c.errore, false, inode ? 49152 : 0), NonCopiato("QNT_128.png", EIO)};
    const Messaggio m = avvio::MessaggioCartella(g, {});
    EXPECT_EQ(m.testo, QString::fromUtf8(c.testo));
    const QStringList righe = m.spiegazione.split('\n');
    ASSERT_GE(righe.size(), 3) << qPrintable(m.spiegazione);
    EXPECT_EQ(righe[0], "/dati/IniFiles");
    EXPECT_EQ(righe[1], QString::fromUtf8(c.perche));
    EXPECT_EQ(righe[2],
              "Non è stato possibile copiarvi il file dei sistemi salvati, degli algoritmi e delle impostazioni di "
              "stampa (UserData.s3db) e l'icona del programma (QNT_128.png" +
                  QString(c.errore == EIO ? ")." : ": errore di input/output del disco)."));
    EXPECT_TRUE(m.spiegazione.contains(QString::fromUtf8(c.rimedio))) << qPrintable(m.spiegazione);
    EXPECT_FALSE(m.spiegazione.contains("Per questo:")) << "no lines: none given";
  }
}

}  // namespace
