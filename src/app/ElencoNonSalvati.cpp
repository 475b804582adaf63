#include "ElencoNonSalvati.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include "Log.h"
#include "Motivi.h"
#include "ScritturaIntera.h"
#include "data/user/userDB.h"
#include "mFunz.h"

namespace avvio::nonsalvati {

namespace {

// A field as one line of the list holds it: no tab, no line end, no other
// control character (each made a blank), so that every line has its three
// fields.
QString Campo(QString testo) {
  for (QChar& c : testo)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
  return testo;
}

bool HaControlli(const QString& testo) {
  for (QChar c : testo)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

// At most kLunghezzaCampo characters of a field, "…" where it is cut; a
// word too long for a line of the message (a name typed without a blank)
// may go to the next line every 30 characters.
QString Accorciato(const QString& testo) {
  QString corto = testo.size() <= kLunghezzaCampo ? testo : testo.left(kLunghezzaCampo - 1).trimmed() + QChar(0x2026);
  constexpr int kParola = 30;
  QString out;
  int diFila = 0;
  for (QChar c : corto) {
    diFila = c.isSpace() ? 0 : diFila + 1;
    if (diFila > kParola) {
      out += QChar(0x200b);  // zero-width space: a place to break the line
      diFila = 1;
    }
    out += c;
  }
  return out;
}

// The folder can take and lose files (for this thread's rights, as the
// program's own writes have them).
bool Scrivibile(const QString& cartella) {
  return ::faccessat(AT_FDCWD, QFile::encodeName(cartella).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Copies the bytes of `sorgente` from `da` (to its end, or `fino` bytes in
// all) into `destinazione`, whole or not at all; `dopo` is written after
// them. A piece at a time: a list of any size costs no memory. Failed (a
// full disk, a file that cannot be read), `destinazione` is left as it was.
bool Copia(const QString& sorgente, qint64 da, qint64 fino, const QString& destinazione, const QByteArray& dopo,
           QString* errore) {
  QFile in(sorgente);
  QSaveFile out(destinazione);
  auto fallito = [&](const QString& perche) {
    if (errore) *errore = perche;
    out.cancelWriting();
    return false;
  };
  if (!out.open(QIODevice::WriteOnly)) return fallito(motivo::DelSistema(out.errorString()));
  if (in.open(QIODevice::ReadOnly)) {
    if (da > 0 && !in.seek(da)) return fallito(motivo::DelSistema(in.errorString()));
    QByteArray pezzo(64 * 1024, Qt::Uninitialized);
    qint64 resta = fino < 0 ? -1 : fino;
    char ultimo = '\n';
    for (;;) {
      const qint64 quanto = resta < 0 ? pezzo.size() : std::min<qint64>(resta, pezzo.size());
      if (quanto == 0) break;
      const qint64 letti = in.read(pezzo.data(), quanto);
      if (letti < 0) return fallito(motivo::DelSistema(in.errorString()));
      if (letti == 0) break;
      if (out.write(pezzo.constData(), letti) != letti) return fallito(motivo::ScritturaFallita(out, destinazione));
      ultimo = pezzo.at(letti - 1);
      if (resta > 0) resta -= letti;
    }
    // What follows starts a line of its own.
    if (!dopo.isEmpty() && ultimo != '\n' && out.write("\n", 1) != 1)
      return fallito(motivo::ScritturaFallita(out, destinazione));
  } else if (in.exists()) {
    // A list that is there but cannot be read is not replaced.
    return fallito(motivo::DelSistema(in.errorString()));
  }
  if (!dopo.isEmpty() && out.write(dopo) != dopo.size()) return fallito(motivo::ScritturaFallita(out, destinazione));
  // Whole on the disk, or the file named keeps what it held (a few lines
  // sit in the file's buffer until now: a full disk refuses them here).
  return scrittura::Completa(out, destinazione, errore);
}

QString Cartella(const QString& percorso) { return QFileInfo(percorso).absolutePath() + u'/'; }

// How many more, as the message says it: all of them counted, or, the list
// read in part (`dimensione` bytes in all), those read at least.
QString Altri(qint64 quanti, bool almeno, qint64 dimensione) {
  const QLocale it(QLocale::Italian, QLocale::Italy);
  const QString tutto = QStringLiteral(" (l'elenco intero è di %1)")
                            .arg(it.formattedDataSize(dimensione, 1, QLocale::DataSizeTraditionalFormat));
  if (almeno && quanti <= 0) return QStringLiteral("... e altri salvataggi non fatti") + tutto + u'.';
  if (almeno)
    return QStringLiteral("... e altri salvataggi non fatti, almeno %1").arg(it.toString(quanti)) + tutto + u'.';
  if (quanti == 1) return QStringLiteral("... e un altro salvataggio non fatto.");
  return QStringLiteral("... e altri %1 salvataggi non fatti.").arg(it.toString(quanti));
}

// The lines of text `riga` takes in the message, its words wrapped at
// kCaratteriPerRiga characters (a blank or a zero-width space between two
// words).
int RigheDiTesto(const QString& riga) {
  int righe = 1;
  int occupati = 0;
  int parola = 0;
  auto chiudiParola = [&] {
    if (parola == 0) return;
    if (occupati > 0 && occupati + 1 + parola > kCaratteriPerRiga) {
      ++righe;
      occupati = 0;
    }
    occupati += (occupati > 0 ? 1 : 0) + parola;
    righe += (occupati - 1) / kCaratteriPerRiga;
    occupati = (occupati - 1) % kCaratteriPerRiga + 1;
    parola = 0;
  };
  for (QChar c : riga) {
    if (c.isSpace() || c.unicode() == 0x200b)
      chiudiParola();
    else
      ++parola;
  }
  chiudiParola();
  return righe;
}

// Whether a line's reason is a prompt the player had not answered (a name
// typed and not confirmed, or none typed), as FileUtente writes it: then the
// program was waiting for the player, not for the file.
bool AttendevaIlGiocatore(const QString& motivo) {
  static const QRegularExpression nome(QStringLiteral("^il nome \".*\" era scritto ma non confermato$"));
  return motivo == QLatin1String("la risposta non era stata data") || nome.match(motivo).hasMatch();
}

QString RigaMostrata(const QDateTime& quando, const QString& cosa, const QString& motivo) {
  const QLocale it(QLocale::Italian, QLocale::Italy);
  return QStringLiteral("- ") + Accorciato(cosa) +
         QStringLiteral(" (chiusura del %1 alle %2)")
             .arg(mFunz::LongEuropeanDate(quando.date(), QStringLiteral("/")),
                  it.toString(quando.time(), QStringLiteral("HH:mm"))) +
         (motivo.isEmpty() ? QString() : QStringLiteral(": ") + Accorciato(motivo)) + QStringLiteral(".");
}

// In a data folder that cannot be written, what the message says of the
// folder goes into the folder's one message (CartellaDati) when the start
// says one; the message keeps the list, without it.
void DettoConLaCartella(Messaggio& m, const QString& senzaCartella) {
  m.nellaCartella = QStringLiteral("l'elenco dei salvataggi non fatti non si può togliere dalla cartella: il suo "
                                   "messaggio tornerà al prossimo avvio");
  m.seCartellaDetta = senzaCartella;
}

// What the message of an unreadable list says.
Messaggio Illeggibile(const Lettura& l, const QString& perche) {
  QString spiegazione =
      QStringLiteral(
          "Il programma era stato chiuso dall'esterno (la fine della sessione, lo spegnimento del "
          "computer) senza aver potuto fare alcuni salvataggi nel ") +
      userDB::NomeFile() + QStringLiteral(", e ne aveva scritto l'elenco nel file\n") + l.percorso +
      QStringLiteral("\n\nQuel file non è nella forma in cui il programma lo scrive (") + perche +
      QStringLiteral("): il programma non può dire quali salvataggi mancano. Ciò che non trovi salvato va rifatto.");
  Messaggio m{QStringLiteral("Quintora"), QStringLiteral("L'elenco dei salvataggi non fatti non si può leggere."),
              spiegazione};
  if (l.scrivibile) {
    m.spiegazione +=
        QStringLiteral("\n\nChiuso questo messaggio, il file resta da parte come\n") + Cartella(l.percorso) + l.daParte;
  } else {
    m.spiegazione += QStringLiteral(
        "\n\nLa cartella dei dati non si può scrivere: il file resta dov'è, e questo "
        "messaggio tornerà al prossimo avvio.");
    DettoConLaCartella(m, spiegazione);
  }
  return m;
}

}  // namespace

namespace {

// The lines of `cose`, dated `quando`, as the list holds them.
QByteArray Righe(const QList<std::pair<QString, QString>>& cose, const QDateTime& quando) {
  QByteArray nuove;
  const QString momento = quando.toString(Qt::ISODate);
  for (const auto& [cosa, motivo] : cose)
    nuove += (momento + u'\t' + Campo(cosa) + u'\t' + Campo(motivo) + u'\n').toUtf8();
  return nuove;
}

// A folder of this user's alone in a folder others may write in (/var/tmp,
// /tmp): made if missing (`crea`), and taken only when it is a folder (no
// link) that is this user's and nobody else may enter.
bool CartellaPropria(const QString& cartella, bool condivisa, bool crea) {
  const QByteArray nativa = QFile::encodeName(QDir::cleanPath(cartella));
  if (!condivisa) return !crea || QDir().mkpath(cartella);
  if (crea && ::mkdir(nativa.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat s {};
  return ::lstat(nativa.constData(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == ::geteuid() &&
         (s.st_mode & 077) == 0;
}

// The list of a data folder kept elsewhere, in the folder `cartella`.
QString FileIn(const QString& cartella, const QString& cartellaDati) {
  return cartella + FileAltrove(cartellaDati);
}

// The lists kept elsewhere for `cartellaDati` that are there, in the order
// of the folders.
QStringList Altrove(const QString& cartellaDati) {
  QStringList out;
  for (const auto& [cartella, condivisa] : CartelleAltrove()) {
    const QString f = FileIn(cartella, cartellaDati);
    if (QFileInfo(f).isFile() && CartellaPropria(cartella, condivisa, false)) out << f;
  }
  return out;
}

// Whether `righe` are lines as the program writes them (UTF-8 text, each
// with its date, what was not saved and why, apart by tabs, each ended).
bool RigheDelProgramma(const QByteArray& righe) {
  if (!righe.isEmpty() && !righe.endsWith('\n')) return false;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString testo = utf8(righe);
  if (utf8.hasError() || testo.contains(QChar(0))) return false;
  for (QStringView riga : QStringView(testo).split(u'\n', Qt::SkipEmptyParts)) {
    const QList<QStringView> campi = riga.split(u'\t');
    if (campi.size() != 3 || !QDateTime::fromString(campi[0].toString(), Qt::ISODate).isValid() ||
        campi[1].trimmed().isEmpty() || HaControlli(campi[1].toString()) || HaControlli(campi[2].toString()))
      return false;
  }
  return true;
}

}  // namespace

QString File(const QString& cartellaDati) { return cartellaDati + QStringLiteral("SalvataggiNonFatti.txt"); }

QString FileAltrove(const QString& cartellaDati) {
  QFileInfo info(cartellaDati);
  QString percorso = info.canonicalFilePath();
  if (percorso.isEmpty()) percorso = QDir::cleanPath(info.absoluteFilePath());
  return QStringLiteral("SalvataggiNonFatti-") +
         QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(percorso), QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(16)) +
         QStringLiteral(".txt");
}

QList<std::pair<QString, bool>> CartelleAltrove() {
  const QString home = QDir::homePath();
  auto xdg = [&home](const char* variabile, const char* predefinita) {
    const QString v = qEnvironmentVariable(variabile);
    return (v.isEmpty() ? home + QLatin1String(predefinita) : v) + QStringLiteral("/it.quintora.Quintora/");
  };
  const QString utente = QString::number(static_cast<qulonglong>(::geteuid()));
  QList<std::pair<QString, bool>> out{{xdg("XDG_STATE_HOME", "/.local/state"), false},
                                      {xdg("XDG_CACHE_HOME", "/.cache"), false},
                                      {QStringLiteral("/var/tmp/it.quintora.Quintora-") + utente + u'/', true}};
  if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty())
    out.append({runtime + QStringLiteral("/it.quintora.Quintora/"), false});
  out.append({QStringLiteral("/tmp/it.quintora.Quintora-") + utente + u'/', true});
  return out;
}

bool Aggiungi(const QString& cartellaDati, const QList<std::pair<QString, QString>>& cose, const QDateTime& quando,
              QString* errore) {
  if (cose.isEmpty()) return true;
  // What earlier ends left in the list stays before them.
  const QString percorso = File(cartellaDati);
  return Copia(percorso, 0, -1, percorso, Righe(cose, quando), errore);
}

QString AggiungiAltrove(const QString& cartellaDati, const QList<std::pair<QString, QString>>& cose,
                        const QDateTime& quando, QString* errore) {
  if (cose.isEmpty()) return {};
  const QByteArray nuove = Righe(cose, quando);
  QStringList errori;
  for (const auto& [cartella, condivisa] : CartelleAltrove()) {
    QString e;
    const QString percorso = FileIn(cartella, cartellaDati);
    if (!CartellaPropria(cartella, condivisa, true))
      e = QStringLiteral("la cartella non si può usare");
    else if (Copia(percorso, 0, -1, percorso, nuove, &e))
      return percorso;
    errori << cartella + QStringLiteral(": ") + e;
  }
  if (errore) *errore = errori.join(QStringLiteral("; "));
  return {};
}

void Riprendi(const QString& cartellaDati) {
  const QString elenco = File(cartellaDati);
  for (const QString& altrove : Altrove(cartellaDati)) {
    QFile f(altrove);
    // (One that is not the program's, or far larger than an end writes, is
    // left where it is: read from there.)
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4 * kMassimoLetto) continue;
    const QByteArray righe = f.readAll();
    f.close();
    if (!RigheDelProgramma(righe)) {
      Log::Write(QStringLiteral("FileUtente - salvataggi non fatti tenuti in ") + altrove +
                 QStringLiteral(" non riportati nella cartella dei dati: non è un elenco del programma"));
      continue;
    }
    QString errore;
    if (!righe.isEmpty() && !Copia(elenco, 0, -1, elenco, righe, &errore)) {
      Log::Write(QStringLiteral("FileUtente - salvataggi non fatti tenuti in ") + altrove +
                 QStringLiteral(" non riportati nella cartella dei dati (") + errore + QStringLiteral(")"));
      continue;
    }
    if (!QFile::remove(altrove)) {
      // Said twice rather than lost: the lines are in both.
      Log::Write(QStringLiteral("FileUtente - salvataggi non fatti riportati nella cartella dei dati, ma ") + altrove +
                 QStringLiteral(" non si può togliere"));
      continue;
    }
    Log::Write(QStringLiteral("FileUtente - salvataggi non fatti tenuti in ") + altrove +
               QStringLiteral(" riportati nell'elenco della cartella dei dati: ") + elenco);
  }
}

namespace {

// The list `percorso` read (its folder: where a part said is kept aside).
std::optional<Lettura> LeggiElenco(const QString& percorso, const QDateTime& adesso) {
  const QString cartellaDati = Cartella(percorso);
  Lettura l;
  l.percorso = percorso;
  QFile file(l.percorso);
  if (!file.exists()) return std::nullopt;
  l.scrivibile = Scrivibile(cartellaDati);
  auto danneggiato = [&](const QString& perche) {
    l.danneggiato = true;
    l.daParte = l.scrivibile ? NomeLibero(cartellaDati, QStringLiteral("SalvataggiNonFatti-danneggiato"), adesso,
                                          QStringLiteral(".txt"))
                             : QString();
    l.messaggio = Illeggibile(l, perche);
    Log::Write(QStringLiteral("FileUtente - elenco dei salvataggi non fatti non leggibile (") + perche +
               QStringLiteral("): ") + l.percorso);
    return l;
  };
  l.dimensione = QFileInfo(l.percorso).size();
  if (!file.open(QIODevice::ReadOnly))
    return danneggiato(QStringLiteral("non si apre: ") + motivo::DelSistema(file.errorString()));
  l.inizio = file.read(kMassimoLetto);
  if (l.inizio.size() < std::min(l.dimensione, kMassimoLetto))
    return danneggiato(QStringLiteral("non si legge: ") + motivo::DelSistema(file.errorString()));
  file.close();
  l.intero = l.inizio.size() == l.dimensione;
  // Only whole lines are read: past the bytes read, the list goes on.
  QByteArray righe = l.inizio;
  if (!l.intero) {
    const qsizetype fine = righe.lastIndexOf('\n');
    if (fine < 0) return danneggiato(QStringLiteral("la prima riga è lunga più di 64 KB"));
    righe.truncate(fine + 1);
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString testo = utf8(righe);
  if (utf8.hasError() || testo.contains(QChar(0))) return danneggiato(QStringLiteral("non è testo UTF-8"));

  QStringList mostrate;
  int righeDiTesto = 0;
  bool piene = false;
  int numero = 0;
  // The lines whose prompt the player had not answered.
  int risposteAttese = 0;
  for (QStringView riga : QStringView(testo).split(u'\n')) {
    ++numero;
    if (riga.endsWith(u'\r')) riga.chop(1);
    if (riga.trimmed().isEmpty()) continue;
    const QList<QStringView> campi = riga.split(u'\t');
    const QDateTime quando = campi.size() == 3 ? QDateTime::fromString(campi[0].toString(), Qt::ISODate) : QDateTime();
    const QString cosa = campi.size() == 3 ? campi[1].trimmed().toString() : QString();
    const QString motivo = campi.size() == 3 ? campi[2].trimmed().toString() : QString();
    if (!quando.isValid() || cosa.isEmpty() || HaControlli(cosa) || HaControlli(motivo))
      return danneggiato(QStringLiteral("la riga %1 non ha la data, ciò che non è stato salvato e il perché, "
                                        "divisi da tabulazioni")
                             .arg(numero));
    ++l.righe;
    if (AttendevaIlGiocatore(motivo)) ++risposteAttese;
    if (piene) continue;
    const QString mostrata = RigaMostrata(quando, cosa, motivo);
    const int occupa = RigheDiTesto(mostrata);
    piene = mostrate.size() == kRigheMostrate || (!mostrate.isEmpty() && righeDiTesto + occupa > kRigheDiTesto);
    if (piene) continue;
    mostrate << mostrata;
    righeDiTesto += occupa;
  }
  if (l.righe == 0) {
    if (l.intero) return std::nullopt;
    return danneggiato(QStringLiteral("i primi 64 KB non elencano nulla"));
  }

  // What the message shows: the first lines, how many more, where the whole
  // list is. A list said whole goes once it is read; a longer one is kept
  // aside under the name the message gives.
  const bool tutte = l.intero && l.righe == mostrate.size();
  if (!tutte && l.scrivibile)
    l.daParte = NomeLibero(cartellaDati, QStringLiteral("SalvataggiNonFatti"), adesso, QStringLiteral(".txt"));
  // What the program was waiting for when it was closed: the file, the
  // player's answer to a prompt, or, the lines telling each, either.
  const QString chiuso = QStringLiteral("Il programma è stato chiuso dall'esterno (la fine della sessione, lo "
                                        "spegnimento del computer) ");
  QString spiegazione;
  if (risposteAttese == 0)
    spiegazione = chiuso + QStringLiteral("mentre attendeva di salvare nel ") + userDB::NomeFile() +
                  QStringLiteral(", e non ha potuto farlo:");
  else if (risposteAttese == l.righe && l.intero)
    spiegazione = chiuso +
                  (l.righe == 1 ? QStringLiteral("mentre attendeva la tua risposta a una richiesta di nome")
                                : QStringLiteral("mentre attendeva le tue risposte a delle richieste di nome")) +
                  QStringLiteral(", e non ha salvato nel ") + userDB::NomeFile() + u':';
  else
    spiegazione = chiuso + QStringLiteral("prima di fare questi salvataggi nel ") + userDB::NomeFile() +
                  QStringLiteral(" (per ciascuno, il perché):");
  spiegazione += QStringLiteral("\n\n") + mostrate.join(u'\n');
  if (!tutte) spiegazione += u'\n' + Altri(l.righe - mostrate.size(), !l.intero, l.dimensione);
  spiegazione += QStringLiteral("\n\nQuanto non è stato salvato va rifatto.");
  if (!tutte && l.scrivibile)
    spiegazione +=
        QStringLiteral(" Chiuso questo messaggio, l'elenco intero resta nel file\n") + cartellaDati + l.daParte;
  else if (!tutte)
    spiegazione += QStringLiteral(" L'elenco intero è nel file\n") + l.percorso;
  l.messaggio = {QStringLiteral("Quintora"),
                 l.righe == 1 && l.intero ? QStringLiteral("Un salvataggio non è stato fatto.")
                                          : QStringLiteral("Alcuni salvataggi non sono stati fatti."),
                 spiegazione};
  if (!l.scrivibile) {
    l.messaggio.spiegazione += QStringLiteral(
        "\n\nLa cartella dei dati non si può scrivere: l'elenco non può essere tolto, e "
        "questo messaggio tornerà al prossimo avvio.");
    DettoConLaCartella(l.messaggio, spiegazione);
  }
  return l;
}

}  // namespace

std::optional<Lettura> Leggi(const QString& cartellaDati, const QDateTime& adesso) {
  const QStringList altrove = Altrove(cartellaDati);
  std::optional<Lettura> l = LeggiElenco(File(cartellaDati), adesso);
  // The list an end could not write in the data folder, kept elsewhere
  // (Riprendi could not bring it back): said from there when the folder's
  // own says nothing, else named after it, to be said once it can be
  // brought back.
  if (!l) return altrove.isEmpty() ? std::nullopt : LeggiElenco(altrove.first(), adesso);
  if (altrove.isEmpty()) return l;
  QString nota = QStringLiteral("\n\nAltri salvataggi non fatti sono elencati nel file\n") + altrove.first() +
                 QStringLiteral("\nperché la cartella dei dati non li ha potuti ricevere: saranno detti al prossimo "
                                "avvio in cui la cartella li potrà ricevere.");
  l->messaggio.spiegazione += nota;
  if (!l->messaggio.seCartellaDetta.isEmpty()) l->messaggio.seCartellaDetta += nota;
  return l;
}

bool Detta(const Lettura& l) {
  auto resta = [&l](const QString& perche) {
    Log::Write(QStringLiteral("FileUtente - elenco dei salvataggi non fatti lasciato com'è (") + perche +
               QStringLiteral("): ") + l.percorso);
    return false;
  };
  QFile file(l.percorso);
  if (!file.exists()) return true;  // gone already
  // What the message said is still the list's beginning: anything else
  // (the list replaced meanwhile) is left to be said again. (A list that
  // could not even be opened is known by its size.)
  const qint64 ora = QFileInfo(l.percorso).size();
  if (ora < l.dimensione) return resta(QStringLiteral("cambiato nel frattempo"));
  if (file.open(QIODevice::ReadOnly)) {
    if (file.read(l.inizio.size()) != l.inizio) return resta(QStringLiteral("cambiato nel frattempo"));
    file.close();
  } else if (!l.inizio.isEmpty() || ora != l.dimensione) {
    return resta(motivo::DelSistema(file.errorString()));
  }
  const QString cartella = Cartella(l.percorso);
  // (The name the message gave, unless a file took it meanwhile.)
  QString daParte = l.daParte;
  for (int k = 2; !daParte.isEmpty() && QFileInfo::exists(cartella + daParte); ++k)
    daParte = QFileInfo(l.daParte).completeBaseName() + u'-' + QString::number(k) + QStringLiteral(".txt");
  QString errore;
  if (ora == l.dimensione) {
    // Nothing added meanwhile: the list goes whole.
    const bool fatto = daParte.isEmpty() ? QFile::remove(l.percorso) : QFile::rename(l.percorso, cartella + daParte);
    if (!fatto) return resta(QStringLiteral("non si può togliere"));
  } else {
    // Lines added after those said stay, to be said at the next start: the
    // part said is kept aside first, so that a stop between the two steps
    // leaves it said twice, never lost.
    if (!daParte.isEmpty() && !Copia(l.percorso, 0, l.dimensione, cartella + daParte, {}, &errore))
      return resta(errore);
    if (!Copia(l.percorso, l.dimensione, -1, l.percorso, {}, &errore)) return resta(errore);
  }
  Log::Write(daParte.isEmpty()
                 ? QStringLiteral("FileUtente - salvataggi non fatti detti, tolti dall'elenco: ") + l.percorso
                 : QStringLiteral("FileUtente - salvataggi non fatti detti, elenco messo da parte come ") + daParte);
  return true;
}

}  // namespace avvio::nonsalvati
