// The list of the writes an end from outside could not make
// (SalvataggiNonFatti.txt), without a window: what the start says of it
// whatever its size or state, read no further than its bound; what closing
// that message takes from it (only what it said: a line added meanwhile
// stays); an add that is whole or nothing, on a full disk or in a folder
// that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "DiscoPiccolo.h"
#include "ElencoNonSalvati.h"
#include "TestSupport.h"

namespace {

namespace ns = avvio::nonsalvati;

// One line as the program writes it.
QByteArray Riga(int i) {
  return QStringLiteral("2026-10-09T21:30:00\til sistema \"Sistema %1\"\til file era usato da un altro programma\n")
      .arg(i)
      .toUtf8();
}
QByteArray Righe(int da, int quante) {
  QByteArray out;
  for (int i = da; i < da + quante; ++i) out += Riga(i);
  return out;
}

bool Scrivi(const QString& percorso, const QByteArray& byte) {
  QFile f(percorso);
  return f.open(QIODevice::WriteOnly) && f.write(byte) == byte.size();
}
QByteArray Leggi(const QString& percorso) {
  QFile f(percorso);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

// The lines of the list the message shows.
QStringList Mostrate(const ns::Lettura& l) {
  return l.messaggio.spiegazione.split(u'\n').filter(QRegularExpression(QStringLiteral("^- ")));
}

// The files of the data folder that keep a list aside.
QStringList DaParte(const QString& cartella) {
  return QDir(cartella).entryList({QStringLiteral("SalvataggiNonFatti-*")}, QDir::Files, QDir::Name);
}

class WritesNotMade : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    cartella = dir.path() + u'/';
    elenco = ns::File(cartella);
  }
  QTemporaryDir dir;
  QString cartella, elenco;
};

// What the start says of the list, by what the list holds.
TEST_F(WritesNotMade, TheStartSaysTheListWithinItsBoundOrThatItCannotBeRead) {
  QByteArray casuali(20 * 1024, '\0');
  for (int i = 0; i < casuali.size(); ++i) casuali[i] = static_cast<char>((i * 7919 + 13) % 251);
  const struct Caso {
    const char* nome;
    QByteArray contenuto;
    QString messaggio;
    int mostrate;   // lines shown ("- ...")
    QString altri;  // what the message says of the lines not shown (empty: none)
    bool danneggiato;
    QString daParte;  // the name it is kept aside under, as it starts (empty: none, it goes)
  } casi[] = {
      {"one line", Riga(1), "Un salvataggio non è stato fatto.", 1, "", false, ""},
      {"a few lines", Righe(1, 3), "Alcuni salvataggi non sono stati fatti.", 3, "", false, ""},
      {"a line without its end", Righe(1, 2) + Riga(3).chopped(1), "Alcuni salvataggi non sono stati fatti.", 3, "",
       false, ""},
      {"eleven lines", Righe(1, 11), "Alcuni salvataggi non sono stati fatti.", ns::kRigheMostrate,
       "... e un altro salvataggio non fatto.", false, "SalvataggiNonFatti-2"},
      {"500 lines, all read", Righe(1, 500), "Alcuni salvataggi non sono stati fatti.", ns::kRigheMostrate,
       "... e altri 490 salvataggi non fatti.", false, "SalvataggiNonFatti-2"},
      {"20,000 lines, the first read", Righe(1, 20000), "Alcuni salvataggi non sono stati fatti.", ns::kRigheMostrate,
       "... e altri salvataggi non fatti, almeno ", false, "SalvataggiNonFatti-2"},
      {"random bytes", casuali, "L'elenco dei salvataggi non fatti non si può leggere.", 0, "", true,
       "SalvataggiNonFatti-danneggiato-"},
      {"a line without a tab", Righe(1, 2) + "2026-10-09T21:30:00 il sistema Beta, il file era usato\n" + Righe(3, 1),
       "L'elenco dei salvataggi non fatti non si può leggere.", 0, "la riga 3 non ha", true,
       "SalvataggiNonFatti-danneggiato-"},
      {"not UTF-8", Righe(1, 2) + "2026-10-09T21:30:00\til sistema \"\xff\xfe\"\tperché\n",
       "L'elenco dei salvataggi non fatti non si può leggere.", 0, "non è testo UTF-8", true,
       "SalvataggiNonFatti-danneggiato-"},
      {"a date that is no date", "ieri\til sistema \"Alfa\"\til file era usato\n",
       "L'elenco dei salvataggi non fatti non si può leggere.", 0, "la riga 1 non ha", true,
       "SalvataggiNonFatti-danneggiato-"},
      {"one line longer than the bound", QByteArray(ns::kMassimoLetto + 10, 'x'),
       "L'elenco dei salvataggi non fatti non si può leggere.", 0, "lunga più di 64 KB", true,
       "SalvataggiNonFatti-danneggiato-"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(Scrivi(elenco, c.contenuto));
    const std::optional<ns::Lettura> l = ns::Leggi(cartella, QDateTime(QDate(2026, 10, 10), QTime(8, 0)));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->messaggio.testo, c.messaggio);
    EXPECT_EQ(l->danneggiato, c.danneggiato);
    EXPECT_LE(l->inizio.size(), ns::kMassimoLetto) << "read past its bound";
    const QStringList mostrate = Mostrate(*l);
    EXPECT_EQ(mostrate.size(), c.mostrate) << l->messaggio.spiegazione.toStdString();
    for (int i = 0; i < mostrate.size(); ++i)
      EXPECT_EQ(mostrate[i], QStringLiteral("- il sistema \"Sistema %1\" (chiusura del 09/10/2026 alle 21:30): il file "
                                            "era usato da un altro programma.")
                                 .arg(i + 1));
    if (!c.altri.isEmpty()) {
      EXPECT_TRUE(l->messaggio.spiegazione.contains(c.altri)) << l->messaggio.spiegazione.toStdString();
    } else if (!c.danneggiato) {
      EXPECT_FALSE(l->messaggio.spiegazione.contains("... e ")) << l->messaggio.spiegazione.toStdString();
    }
    // A list said in part, or not read, names where it is kept; none of it
    // shows as text when it cannot be read.
    if (c.daParte.isEmpty()) {
      EXPECT_TRUE(l->daParte.isEmpty());
    } else {
      EXPECT_TRUE(l->daParte.startsWith(c.daParte)) << l->daParte.toStdString();
      EXPECT_TRUE(l->messaggio.spiegazione.contains(cartella + l->daParte)) << l->messaggio.spiegazione.toStdString();
    }
    if (c.danneggiato) {
      EXPECT_FALSE(l->messaggio.spiegazione.contains("Sistema 1")) << l->messaggio.spiegazione.toStdString();
      EXPECT_TRUE(l->messaggio.spiegazione.contains(elenco)) << l->messaggio.spiegazione.toStdString();
    }
    EXPECT_EQ(Leggi(elenco), c.contenuto) << "reading changes nothing";
    EXPECT_TRUE(DaParte(cartella).isEmpty()) << "nothing is moved before the message is closed";
  }
  // A list this user may not read: said as unreadable, and kept aside once
  // said.
  {
    ASSERT_TRUE(Scrivi(elenco, Righe(1, 3)));
    ASSERT_TRUE(QFile::setPermissions(elenco, QFile::WriteOwner));
    for (const QString& f : DaParte(cartella)) QFile::remove(cartella + f);
    testsupport::PermissionsBind bound;
    const std::optional<ns::Lettura> l = ns::Leggi(cartella);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->danneggiato);
    EXPECT_TRUE(l->messaggio.spiegazione.contains("non si apre")) << l->messaggio.spiegazione.toStdString();
    EXPECT_TRUE(ns::Detta(*l));
    EXPECT_FALSE(QFile::exists(elenco));
    EXPECT_EQ(DaParte(cartella), QStringList{l->daParte});
    QFile::setPermissions(cartella + l->daParte, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(cartella + l->daParte);
  }
  // No list, or one that lists nothing: nothing to say.
  ASSERT_TRUE(Scrivi(elenco, "\n\n"));
  EXPECT_FALSE(ns::Leggi(cartella));
  QFile::remove(elenco);
  EXPECT_FALSE(ns::Leggi(cartella));
}

// However large the list (160 MB here, its first lines readable), the start
// reads only its first kMassimoLetto bytes and says how many lines it read
// at least; once the message is closed the whole list is kept aside, moved,
// not copied.
TEST_F(WritesNotMade, AHugeListIsReadOnlyUpToItsBound) {
  {
    QFile f(elenco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray inizio = Righe(1, 2000);
    ASSERT_EQ(f.write(inizio), inizio.size());
    // The rest of the file, never read, has no blocks on the disk.
    ASSERT_TRUE(f.resize(160LL * 1024 * 1024));
  }
  struct stat prima {};
  ASSERT_EQ(::stat(QFile::encodeName(elenco).constData(), &prima), 0);
  const std::optional<ns::Lettura> l = ns::Leggi(cartella);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->inizio.size(), ns::kMassimoLetto);
  EXPECT_FALSE(l->intero);
  EXPECT_EQ(Mostrate(*l).size(), ns::kRigheMostrate);
  const int lette = ns::kMassimoLetto / Riga(1000).size();
  EXPECT_TRUE(l->messaggio.spiegazione.contains(QRegularExpression(
      QStringLiteral("\\.\\.\\. e altri salvataggi non fatti, almeno \\d+ \\(l'elenco intero è di 160,0 MB\\)\\."))))
      << l->messaggio.spiegazione.toStdString();
  EXPECT_GE(l->righe, lette - 1);
  ASSERT_TRUE(ns::Detta(*l));
  EXPECT_FALSE(QFile::exists(elenco));
  struct stat dopo {};
  ASSERT_EQ(::stat(QFile::encodeName(cartella + l->daParte).constData(), &dopo), 0);
  EXPECT_EQ(dopo.st_ino, prima.st_ino) << "the list is moved aside, not copied";
  EXPECT_EQ(dopo.st_size, prima.st_size);
}

// Closing the message takes from the list what it said, and only that: a
// line added meanwhile (another end from outside) stays, to be said at the
// next start; what it said goes, or is kept aside whole under the name the
// message gave.
TEST_F(WritesNotMade, ClosingTheMessageTakesOnlyWhatItSaid) {
  const struct Caso {
    const char* nome;
    QByteArray contenuto;
    bool aggiunta;  // a line added while the message is open
  } casi[] = {
      {"said whole", Righe(1, 3), false},
      {"said whole, a line added meanwhile", Righe(1, 3), true},
      {"said in part", Righe(1, 40), false},
      {"said in part, a line added meanwhile", Righe(1, 40), true},
      {"unreadable, a line added meanwhile", QByteArray("\x01\x02 non è un elenco"), true},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    for (const QString& f : DaParte(cartella)) QFile::remove(cartella + f);
    ASSERT_TRUE(Scrivi(elenco, c.contenuto));
    const std::optional<ns::Lettura> l = ns::Leggi(cartella);
    ASSERT_TRUE(l);
    if (c.aggiunta) {
      ASSERT_TRUE(ns::Aggiungi(cartella, {{"un nuovo algoritmo", "mancava ancora il nome"}},
                               QDateTime(QDate(2026, 10, 11), QTime(9, 15))));
    }
    ASSERT_TRUE(ns::Detta(*l));
    // What was added meanwhile is what the list holds, said next.
    if (c.aggiunta) {
      const std::optional<ns::Lettura> dopo = ns::Leggi(cartella);
      ASSERT_TRUE(dopo);
      EXPECT_EQ(Mostrate(*dopo), QStringList{QStringLiteral("- un nuovo algoritmo (chiusura del 11/10/2026 alle "
                                                            "09:15): mancava ancora il nome.")})
          << dopo->messaggio.spiegazione.toStdString();
      EXPECT_FALSE(dopo->danneggiato);
    } else {
      EXPECT_FALSE(QFile::exists(elenco));
    }
    // What was said whole goes; anything else is kept aside as it was.
    if (l->daParte.isEmpty()) {
      EXPECT_TRUE(DaParte(cartella).isEmpty());
    } else {
      EXPECT_EQ(DaParte(cartella), QStringList{l->daParte});
      EXPECT_EQ(Leggi(cartella + l->daParte), c.contenuto);
    }
    // Closed again (twice over, a list gone): nothing more is taken.
    const QByteArray resta = Leggi(elenco);
    ns::Detta(*l);
    EXPECT_EQ(Leggi(elenco), resta);
    QFile::remove(elenco);
  }
}

// In a data folder that cannot be written nothing can leave the list: the
// message says that it will come back at the next start, and closing it
// leaves the list as it was. Nor can anything be added: the list stays whole.
TEST_F(WritesNotMade, InAFolderThatCannotBeWrittenTheListComesBackAndStaysWhole) {
  for (const QByteArray& contenuto : {Righe(1, 3), Righe(1, 30), QByteArray("\x01\x02")}) {
    ASSERT_TRUE(Scrivi(elenco, contenuto));
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner));
    {
      testsupport::PermissionsBind bound;
      const std::optional<ns::Lettura> l = ns::Leggi(cartella);
      ASSERT_TRUE(l);
      EXPECT_FALSE(l->scrivibile);
      EXPECT_TRUE(l->daParte.isEmpty());
      EXPECT_TRUE(l->messaggio.spiegazione.contains("questo messaggio tornerà al prossimo avvio"))
          << l->messaggio.spiegazione.toStdString();
      EXPECT_FALSE(ns::Detta(*l));
      QString errore;
      EXPECT_FALSE(ns::Aggiungi(cartella, {{"un nuovo algoritmo", "mancava ancora il nome"}},
                                QDateTime::currentDateTime(), &errore));
      EXPECT_FALSE(errore.isEmpty());
    }
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(Leggi(elenco), contenuto);
    EXPECT_TRUE(DaParte(cartella).isEmpty());
  }
}

// What the message says the program waited for when it was closed: to save
// in the file (the lines' reasons are the file's), the player's answer to a
// name prompt (every line a prompt left open, with a name typed or none), or,
// the lines being of both kinds, neither in particular: each line says its
// own.
TEST_F(WritesNotMade, TheMessageSaysWhatTheProgramWaitedFor) {
  const QString file = "file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa";
  const QString chiuso =
      "Il programma è stato chiuso dall'esterno (la fine della sessione, lo spegnimento del computer) ";
  const struct {
    const char* nome;
    QByteArray righe;
    QString inizio;
  } casi[] = {
      {"writes that waited for the file", Righe(1, 2),
       chiuso + "mentre attendeva di salvare nel " + file + ", e non ha potuto farlo:\n\n"},
      {"a name typed and not confirmed",
       "2026-10-09T21:30:00\tun nuovo sistema\til nome \"Beta\" era scritto ma non confermato\n",
       chiuso + "mentre attendeva la tua risposta a una richiesta di nome, e non ha salvato nel " + file + ":\n\n"},
      {"two prompts, one with no name typed",
       "2026-10-09T21:30:00\tun nuovo algoritmo\tla risposta non era stata data\n"
       "2026-10-09T21:30:00\til nuovo nome del sistema \"Alfa\"\til nome \"Gamma\" era scritto ma non confermato\n",
       chiuso + "mentre attendeva le tue risposte a delle richieste di nome, e non ha salvato nel " + file +
           ":\n\n"},
      {"both kinds",
       Riga(1) + "2026-10-09T21:30:00\tun nuovo sistema\til nome \"Beta\" era scritto ma non confermato\n",
       chiuso + "prima di fare questi salvataggi nel " + file + " (per ciascuno, il perché):\n\n"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(Scrivi(elenco, c.righe));
    const std::optional<ns::Lettura> l = ns::Leggi(cartella);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->messaggio.spiegazione.startsWith(c.inizio)) << l->messaggio.spiegazione.toStdString();
    EXPECT_FALSE(l->danneggiato);
  }
}

// An add writes the list anew whole: what it held stays before the new
// lines (a line without its end closed first), every field one field (tabs,
// line ends and control characters in a name made blanks); on a full disk
// the list is left as it was, with nothing half-written beside it.
TEST_F(WritesNotMade, AnAddIsWholeOrNothing) {
  ASSERT_TRUE(Scrivi(elenco, Righe(1, 2) + Riga(3).chopped(1)));
  ASSERT_TRUE(ns::Aggiungi(cartella,
                           {{"il sistema \"Con\ttab\ne a capo\"", "il file era usato\r da un altro programma"},
                            {"un nuovo algoritmo", "il nome \"Nuovo\" era scritto ma non confermato"}},
                           QDateTime(QDate(2026, 10, 11), QTime(9, 15))));
  const std::optional<ns::Lettura> l = ns::Leggi(cartella);
  ASSERT_TRUE(l);
  ASSERT_FALSE(l->danneggiato) << l->messaggio.spiegazione.toStdString();
  EXPECT_EQ(Mostrate(*l).mid(2),
            (QStringList{QStringLiteral("- il sistema \"Sistema 3\" (chiusura del 09/10/2026 alle 21:30): il file era "
                                        "usato da un altro programma."),
                         QStringLiteral("- il sistema \"Con tab e a capo\" (chiusura del 11/10/2026 alle 09:15): il "
                                        "file era usato  da un altro programma."),
                         QStringLiteral("- un nuovo algoritmo (chiusura del 11/10/2026 alle 09:15): il nome \"Nuovo\" "
                                        "era scritto ma non confermato.")}));

}

// What the data folder cannot take (here a folder the program may not
// write in) is kept elsewhere, where there is room: the user's state folder,
// or, that one unusable, the next place; a second end adds to it. The next
// start says it from there while the folder still cannot take it (or, the
// folder's own list there too, names where it is); once the folder can take
// it, it is brought back after the folder's own lines, said with them, and
// gone from elsewhere.
TEST_F(WritesNotMade, WhatTheFolderCannotTakeIsKeptElsewhereAndSaidAtTheNextStart) {
  QTemporaryDir stato, cache;
  const QByteArray statoPrima = qgetenv("XDG_STATE_HOME"), cachePrima = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_STATE_HOME", QFile::encodeName(stato.path()));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
  const auto ripristina = qScopeGuard([&] {
    QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    statoPrima.isNull() ? qunsetenv("XDG_STATE_HOME") : qputenv("XDG_STATE_HOME", statoPrima);
    cachePrima.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", cachePrima);
  });
  const QString nome = ns::FileAltrove(cartella);
  for (const bool statoUsabile : {true, false}) {
    SCOPED_TRACE(statoUsabile ? "the state folder" : "the state folder unusable: the cache folder");
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile::remove(elenco);
    QDir(stato.path() + "/it.quintora.Quintora").removeRecursively();
    QFile::remove(stato.path() + "/it.quintora.Quintora");
    QDir(cache.path() + "/it.quintora.Quintora").removeRecursively();
    if (!statoUsabile) {
      // A file where the program's folder should be.
      QFile f(stato.path() + "/it.quintora.Quintora");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString altrove = (statoUsabile ? stato.path() : cache.path()) + "/it.quintora.Quintora/" + nome;
    const QDateTime quando(QDate(2026, 10, 9), QTime(21, 30));
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner));
    {
      testsupport::PermissionsBind permessi;
      QString errore;
      EXPECT_FALSE(ns::Aggiungi(cartella, {{"il sistema \"Alfa\"", "il file era usato da un altro programma"}},
                                quando, &errore));
      EXPECT_EQ(ns::AggiungiAltrove(cartella, {{"il sistema \"Alfa\"", "il file era usato da un altro programma"}},
                                    quando),
                altrove);
      EXPECT_EQ(ns::AggiungiAltrove(cartella, {{"un nuovo algoritmo", "mancava ancora il nome"}}, quando), altrove);
      // The folder still cannot take it: said from where it is.
      ns::Riprendi(cartella);
      const std::optional<ns::Lettura> l = ns::Leggi(cartella);
      ASSERT_TRUE(l);
      EXPECT_EQ(l->percorso, altrove);
      EXPECT_EQ(Mostrate(*l).size(), 2) << l->messaggio.spiegazione.toStdString();
    }
    EXPECT_FALSE(QFile::exists(elenco));
    // The folder's own list there too: it is said, and where the rest is.
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(Scrivi(elenco, Riga(1)));
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner));
    {
      testsupport::PermissionsBind permessi;
      ns::Riprendi(cartella);
      const std::optional<ns::Lettura> l = ns::Leggi(cartella);
      ASSERT_TRUE(l);
      EXPECT_EQ(l->percorso, elenco);
      EXPECT_EQ(Mostrate(*l).size(), 1);
      EXPECT_TRUE(l->messaggio.spiegazione.contains("Altri salvataggi non fatti sono elencati nel file\n" + altrove +
                                                    "\nperché la cartella dei dati non li ha potuti ricevere"))
          << l->messaggio.spiegazione.toStdString();
    }
    EXPECT_EQ(Leggi(elenco), Riga(1)) << "left as it was";
    // The folder can take it again: brought back after the folder's own
    // lines, and said with them.
    ASSERT_TRUE(QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ns::Riprendi(cartella);
    EXPECT_FALSE(QFile::exists(altrove));
    const std::optional<ns::Lettura> l = ns::Leggi(cartella);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->percorso, elenco);
    EXPECT_EQ(Mostrate(*l),
              (QStringList{QStringLiteral("- il sistema \"Sistema 1\" (chiusura del 09/10/2026 alle 21:30): il file "
                                          "era usato da un altro programma."),
                           QStringLiteral("- il sistema \"Alfa\" (chiusura del 09/10/2026 alle 21:30): il file era "
                                          "usato da un altro programma."),
                           QStringLiteral("- un nuovo algoritmo (chiusura del 09/10/2026 alle 21:30): mancava "
                                          "ancora il nome.")}));
    EXPECT_FALSE(l->messaggio.spiegazione.contains("Altri salvataggi")) << l->messaggio.spiegazione.toStdString();
    // A list elsewhere that is not the program's is never brought into the
    // folder's: the folder's stays readable, and names where the other is.
    ASSERT_TRUE(Scrivi(altrove, QByteArray("\xff\xfe non è un elenco\n")));
    ns::Riprendi(cartella);
    EXPECT_TRUE(QFile::exists(altrove));
    const std::optional<ns::Lettura> dopo = ns::Leggi(cartella);
    ASSERT_TRUE(dopo);
    EXPECT_FALSE(dopo->danneggiato);
    EXPECT_EQ(Mostrate(*dopo).size(), 3);
    EXPECT_TRUE(dopo->messaggio.spiegazione.contains(altrove)) << dopo->messaggio.spiegazione.toStdString();
    QFile::remove(altrove);
  }
}

// On a disk that fills up, no write of the list leaves it shorter than it
// was, whatever its size: an add, and the close of the start's message
// (what it said set aside, what was added meanwhile kept), fail whole,
// with the system's reason, the list as it was and nothing half-written
// beside it. A list of a few lines is written out only as the file ends
// (it sits in the file's buffer until then): that is where the disk
// refuses it.
TEST_F(WritesNotMade, OnAFullDiskEveryLineStays) {
  const struct Caso {
    const char* nome;
    QByteArray contenuto;
    bool chiusura;  // the start's message closed (else: an add)
    qint64 liberi;  // bytes left free on the disk
  } casi[] = {
      {"an add to a few lines", Righe(1, 3), false, 0},
      {"an add to a long list", Righe(1, 5000), false, 16 * 1024},
      {"a message of a few lines closed, a line added meanwhile", Righe(1, 3), true, 0},
      {"a message of a longer list closed, a line added meanwhile", Righe(1, 11), true, 0},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    testsupport::DiscoPiccolo disco(2);
    if (!disco.Montato()) GTEST_SKIP() << disco.Perche().toStdString();
    const QString cartellaPiena = disco.Cartella();
    const QString pieno = ns::File(cartellaPiena);
    ASSERT_TRUE(Scrivi(pieno, c.contenuto));
    std::optional<ns::Lettura> letta;
    QByteArray prima = c.contenuto;
    if (c.chiusura) {
      letta = ns::Leggi(cartellaPiena);
      ASSERT_TRUE(letta);
      // Another end from outside added a line while the message was open.
      ASSERT_TRUE(ns::Aggiungi(cartellaPiena, {{"un nuovo algoritmo", "mancava ancora il nome"}},
                               QDateTime(QDate(2026, 10, 11), QTime(9, 15))));
      prima = Leggi(pieno);
      ASSERT_GT(prima.size(), c.contenuto.size());
    }
    ASSERT_TRUE(disco.LasciaLiberi(c.liberi));
    if (c.chiusura) {
      EXPECT_FALSE(ns::Detta(*letta));
    } else {
      QString errore;
      EXPECT_FALSE(ns::Aggiungi(cartellaPiena, {{"un nuovo algoritmo", "mancava ancora il nome"}},
                                QDateTime::currentDateTime(), &errore));
      EXPECT_TRUE(errore.contains("il disco è pieno")) << errore.toStdString();
    }
    EXPECT_EQ(Leggi(pieno), prima) << "the list as it was";
    EXPECT_EQ(QDir(cartellaPiena).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"riempimento.bin", "SalvataggiNonFatti.txt"}))
        << "nothing half-written beside it";
    // Room again: the same write is made, whole.
    ASSERT_TRUE(QFile::remove(cartellaPiena + "riempimento.bin"));
    if (c.chiusura) {
      ASSERT_TRUE(ns::Detta(*letta));
      if (!letta->daParte.isEmpty()) EXPECT_EQ(Leggi(cartellaPiena + letta->daParte), c.contenuto);
      EXPECT_EQ(Leggi(pieno), prima.mid(c.contenuto.size()));
    } else {
      ASSERT_TRUE(ns::Aggiungi(cartellaPiena, {{"un nuovo algoritmo", "mancava ancora il nome"}},
                               QDateTime::currentDateTime()));
      EXPECT_TRUE(Leggi(pieno).startsWith(prima));
    }
  }
}

}  // namespace
