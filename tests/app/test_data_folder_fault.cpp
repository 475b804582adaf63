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
#include <algorithm>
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
    int delProgramma = 0;  // the files said missing from the install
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
      {"the icon missing from the program (nothing opens it)", Cartella::Scrivibile, 0,
       {NonCopiato("QNT_128.png", ENOENT, true)}, Tipo::Nessuno, 0, 0},
      {"a database missing from the program and from the folder", Cartella::Scrivibile, 0,
       {NonCopiato("Quintora_ini.s3db", ENOENT, true)}, Tipo::Nessuno, 0, 0, 1},
      {"a database missing from the program, the folder's own still there", Cartella::Scrivibile, 0,
       {{"Presente.s3db", ENOENT, true, 0, true}}, Tipo::Nessuno, 0, 0, 0},
      {"a database missing from the program on a folder the program may not write in", Cartella::NonScrivibile, 0,
       {NonCopiato("Quintora.s3db", ENOENT, true)}, Tipo::SenzaPermesso, EACCES, 0, 1},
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
    EXPECT_EQ(g.mancantiNelProgramma.size(), c.delProgramma);
    EXPECT_EQ(g.DaDire(), c.tipo != Tipo::Nessuno || c.delProgramma > 0);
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
  EXPECT_EQ(detti[0].testo, "Sul disco della cartella dei dati non c'è abbastanza spazio.");
  EXPECT_EQ(detti[0].spiegazione,
            "/home/giocatore/.local/share/it.quintora.Quintora/IniFiles\n"
            "Sul disco che la contiene restano liberi 3,4 MB.\n"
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
  g.libero = 2516582;
  const Messaggio m = avvio::MessaggioCartella(g, {});
  EXPECT_EQ(m.testo, "Sul disco della cartella dei dati non c'è abbastanza spazio.");
  EXPECT_TRUE(m.spiegazione.contains("Sul disco che la contiene restano liberi 2,4 MB.\nNon è stato possibile "
                                     "copiarvi la copia di riferimento dell'archivio (Quintora_ini.s3db: resta il "
                                     "file di prima): servono 6,2 MB."))
      << qPrintable(m.spiegazione);
  // Nothing is missing: none is said to be copied.
  EXPECT_TRUE(m.spiegazione.endsWith("Libera spazio sul disco e riavvia il programma: i file rimasti come prima "
                                     "vengono copiati di nuovo da sé."))
      << qPrintable(m.spiegazione);
  EXPECT_FALSE(m.spiegazione.contains("che mancano")) << qPrintable(m.spiegazione);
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
      {Tipo::Pieno, EDQUOT, "Lo spazio sul disco concesso a questo utente è esaurito.",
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

// A disk without room is said as it is: full only when the room left is
// none to speak of; otherwise that the room is not enough, with the room
// left. A user's quota is said as a quota. What the next start copies by
// itself names only what there is: the files missing, the ones that stayed
// as before, both, or none.
TEST(DataFolderFault, ADiskWithoutRoomSaysOnlyWhatIsTrue) {
  const STARTUP::NonCopiato manca = NonCopiato("Quintora.s3db", ENOSPC, false, 6549504);
  const STARTUP::NonCopiato rimasto{"Quintora_ini.s3db", ENOSPC, false, 6549504, true};
  const struct {
    const char* nome;
    int errore;
    qint64 libero;
    QList<STARTUP::NonCopiato> nonCopiati;
    const char* testo;
    const char* perche;
    const char* daSe;
  } casi[] = {
      {"nothing left", ENOSPC, 12 * 1024, {manca}, "Il disco della cartella dei dati è pieno.",
       "Sul disco che la contiene restano liberi 12,0 kB.", ": i file che mancano vengono copiati da sé."},
      {"2,4 MB left, the reference copy not renewed", ENOSPC, 2516582, {rimasto},
       "Sul disco della cartella dei dati non c'è abbastanza spazio.",
       "Sul disco che la contiene restano liberi 2,4 MB.",
       ": i file rimasti come prima vengono copiati di nuovo da sé."},
      {"room unknown, a file missing and one not renewed", ENOSPC, -1, {manca, rimasto},
       "Sul disco della cartella dei dati non c'è abbastanza spazio.",
       "Sul disco che la contiene non c'è abbastanza spazio.",
       ": i file che mancano e quelli rimasti come prima vengono copiati da sé."},
      {"a user's quota", EDQUOT, 50LL << 20, {manca}, "Lo spazio sul disco concesso a questo utente è esaurito.",
       "La quota di spazio sul disco concessa a questo utente è esaurita (liberi: 50,0 MB).",
       ": i file che mancano vengono copiati da sé."},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    GuastoCartella g;
    g.tipo = Tipo::Pieno;
    g.errore = c.errore;
    g.cartella = "/dati/IniFiles/";
    g.libero = c.libero;
    g.nonCopiati = c.nonCopiati;
    const Messaggio m = avvio::MessaggioCartella(g, {});
    EXPECT_EQ(m.testo, QString::fromUtf8(c.testo));
    const QStringList righe = m.spiegazione.split('\n');
    ASSERT_GE(righe.size(), 3) << qPrintable(m.spiegazione);
    EXPECT_EQ(righe[1], QString::fromUtf8(c.perche));
    EXPECT_TRUE(m.spiegazione.endsWith("Libera spazio sul disco e riavvia il programma" + QString::fromUtf8(c.daSe)))
        << qPrintable(m.spiegazione);
    // A refusal later says the same of the file that is not there (none
    // for one that stayed).
    const QString rifiuto = avvio::MotivoNonCopiato(g, "Quintora.s3db");
    const bool pieno = c.libero >= 0 && c.libero < 64 * 1024;
    const bool mancante = std::any_of(c.nonCopiati.begin(), c.nonCopiati.end(),
                                      [](const STARTUP::NonCopiato& n) { return !n.restaQuelloDiPrima; });
    EXPECT_EQ(rifiuto.isEmpty(), !mancante);
    if (c.errore == ENOSPC && !rifiuto.isEmpty())
      EXPECT_TRUE(
          rifiuto.contains(pieno ? "perché il disco è pieno: " : "perché sul disco non c'è abbastanza spazio: "))
          << qPrintable(rifiuto);
  }
}

// On a disk with no inode left, a file renewed at every start that could
// not be renewed (the old one stays, as the log says) is said in the
// folder's message as on a full disk, never as missing.
TEST(DataFolderFault, ADiskWithNoInodeLeftSaysTheOldFileThatStays) {
  testsupport::DiscoPiccolo disco(64, 32);
  if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
  const QString cartella = disco.Cartella() + "IniFiles/";
  ASSERT_TRUE(QDir().mkpath(cartella));
  {
    QFile vecchia(cartella + "Quintora_ini.s3db");
    ASSERT_TRUE(vecchia.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(disco.EsaurisciInode());
  const GuastoCartella g = avvio::EsaminaCartella(
      cartella,
      {NonCopiato("Quintora.s3db", ENOSPC, false, 6549504), {"Quintora_ini.s3db", ENOSPC, false, 6549504, true}},
      0);
  EXPECT_EQ(g.tipo, Tipo::SenzaInode);
  ASSERT_EQ(g.nonCopiati.size(), 2);
  const Messaggio m = avvio::MessaggioCartella(g, {});
  EXPECT_TRUE(m.spiegazione.contains("Non è stato possibile copiarvi l'archivio delle estrazioni (Quintora.s3db) e la "
                                     "copia di riferimento dell'archivio (Quintora_ini.s3db: resta il file di prima)."))
      << qPrintable(m.spiegazione);
  EXPECT_TRUE(m.spiegazione.endsWith("e riavvia il programma: i file che mancano e quelli rimasti come prima vengono "
                                     "copiati da sé."))
      << qPrintable(m.spiegazione);
  EXPECT_EQ(avvio::MotivoNonCopiato(g, "Quintora_ini.s3db"), QString()) << "it is there";
}

// Files the install lacks, missing from the data folder too: said once, with
// the install's folder and what to do (reinstall), the messages that say one
// of them is not there as its lines, a missing reference copy with what it
// takes away; every other message as it is. With a fault of the folder, they
// are a line of its message. A refusal later names the install.
TEST(DataFolderFault, FilesTheInstallLacksAreSaidOnceWithWhatToDo) {
  GuastoCartella g;
  g.cartella = "/dati/IniFiles/";
  const QString installato = "/opt/quintora/share/quintora/IniFiles/";
  g.mancantiNelProgramma = {{"Quintora.s3db", ENOENT, true, 0, false, installato + "Quintora.s3db"},
                            {"Quintora_ini.s3db", ENOENT, true, 0, false, installato + "Quintora_ini.s3db"}};
  ASSERT_FALSE(g) << "no fault of the folder";
  ASSERT_TRUE(g.DaDire());
  Messaggio archivio{"Quintora", "Impossibile aprire l'archivio delle estrazioni.", "Il file ... non c'è."};
  archivio.nellaCartella = "l'archivio delle estrazioni non c'è: le estrazioni, le statistiche e i premi restano vuoti";
  archivio.mancante = "Quintora.s3db";
  // A file the program may not write: not the install's doing, said as ever.
  Messaggio solaLettura{"Quintora", "L'archivio delle estrazioni si può solo leggere.", "..."};
  solaLettura.nellaCartella = "l'archivio delle estrazioni si legge ma non si aggiorna";
  const QList<Messaggio> detti = avvio::UnMessaggioPerLaCartella(g, {archivio, solaLettura});
  ASSERT_EQ(detti.size(), 2);
  EXPECT_EQ(detti[0].testo, "Il programma installato è incompleto.");
  EXPECT_EQ(detti[0].spiegazione,
            "/dati/IniFiles\n"
            "Il programma installato non ha l'archivio delle estrazioni (Quintora.s3db) e la copia di riferimento "
            "dell'archivio (Quintora_ini.s3db) nella sua cartella /opt/quintora/share/quintora/IniFiles: non è stato "
            "possibile copiarli nella cartella dei dati.\n\n"
            "Per questo:\n"
            "- l'archivio delle estrazioni non c'è: le estrazioni, le statistiche e i premi restano vuoti;\n"
            "- la copia di riferimento dell'archivio non c'è: un archivio danneggiato o incompleto non si può "
            "rimettere a posto con essa.\n\n"
            "Reinstalla il programma e riavvialo: i file che mancano vengono copiati da sé.");
  EXPECT_EQ(detti[1], solaLettura);
  EXPECT_EQ(avvio::MotivoNonCopiato(g, "Quintora.s3db"),
            "l'archivio delle estrazioni non c'è: il programma installato non ha il file da copiare nella cartella "
            "dei dati (/opt/quintora/share/quintora/IniFiles/Quintora.s3db): reinstalla il programma e riavvialo");
  EXPECT_EQ(avvio::MotivoNonCopiato(g, "UserData.s3db"), QString());

  // With a fault of the folder: one message, the install's line in it.
  g.tipo = Tipo::SenzaPermesso;
  g.errore = EACCES;
  g.mancantiNelProgramma.removeLast();
  const QList<Messaggio> conGuasto = avvio::UnMessaggioPerLaCartella(g, {archivio, solaLettura});
  ASSERT_EQ(conGuasto.size(), 1);
  EXPECT_EQ(conGuasto[0].testo, "La cartella dei dati si può solo leggere.");
  EXPECT_TRUE(conGuasto[0].spiegazione.contains(
      "\nIl programma installato non ha l'archivio delle estrazioni (Quintora.s3db) nella sua cartella "
      "/opt/quintora/share/quintora/IniFiles: non è stato possibile copiarlo nella cartella dei dati.\n"))
      << qPrintable(conGuasto[0].spiegazione);
  EXPECT_TRUE(conGuasto[0].spiegazione.endsWith(
      "\nReinstalla il programma per avere i file che il programma installato non ha."))
      << qPrintable(conGuasto[0].spiegazione);

  // Nothing missing anywhere: the messages as they are.
  EXPECT_EQ(avvio::UnMessaggioPerLaCartella(GuastoCartella{}, {archivio, solaLettura}),
            (QList<Messaggio>{archivio, solaLettura}));
}

}  // namespace
