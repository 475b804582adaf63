#include "CartellaDati.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include "Log.h"
#include "Motivi.h"
#include "data/user/userDB.h"

namespace avvio {

namespace {

// A try at making a file in `cartella`, left behind nowhere: 0 when it can
// be made, else the system's reason.
int ProvaScrittura(const QString& cartella) {
  const QByteArray percorso = QFile::encodeName(cartella);
  // A file with no name, gone as it is closed.
  int fd = ::open(percorso.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  // A file system without such files: a named one, taken away at once.
  const QByteArray prova =
      QFile::encodeName(cartella + QStringLiteral(".Quintora-prova-%1").arg(QCoreApplication::applicationPid()));
  fd = ::open(prova.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(prova.constData());
  return 0;
}

QString Dimensione(qint64 byte) {
  return QLocale(QLocale::Italian, QLocale::Italy).formattedDataSize(byte, 1, QLocale::DataSizeTraditionalFormat);
}

// A shipped file as the player knows it ("l'archivio delle estrazioni"; its
// name for one it does not know).
QString Nome(const QString& nome) {
  if (nome == QLatin1String("Quintora.s3db")) return QStringLiteral("l'archivio delle estrazioni");
  if (nome == QLatin1String("Quintora_ini.s3db")) return QStringLiteral("la copia di riferimento dell'archivio");
  if (nome == QLatin1String("UserData.s3db")) return "il " + userDB::NomeFile();
  if (nome == QLatin1String("QNT_128.png")) return QStringLiteral("l'icona del programma");
  return nome;
}

// A shipped file as the player knows it, with its name (and, when it has
// one of its own, the reason it could not be copied).
QString Descrizione(const QString& nome, const QString& perche) {
  const QString detto = Nome(nome);
  if (detto == nome) return nome + (perche.isEmpty() ? QString() : QStringLiteral(" (") + perche + u')');
  return detto + QStringLiteral(" (") + nome + (perche.isEmpty() ? QString() : QStringLiteral(": ") + perche) + u')';
}

// "a", "a e b", "a, b e c".
QString Elenco(const QStringList& cose) {
  if (cose.size() < 2) return cose.value(0);
  return cose.mid(0, cose.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + cose.last();
}

// Why the folder `cartella` could not be made, after "Il programma non ha
// potuto crearla: ".
QString PercheNonCreata(int errore, const QString& cartella) {
  switch (errore) {
    case ENOTDIR:
    case EEXIST:
      return QStringLiteral("al posto di una delle cartelle che la devono contenere c'è un file");
    case EACCES:
    case EPERM:
      return QStringLiteral("non ha il permesso di scrivere nella cartella che la deve contenere");
    case EROFS:
      return QStringLiteral("il disco che la deve contenere è montato in sola lettura");
    case EDQUOT:
      return QStringLiteral("la quota di spazio sul disco concessa a questo utente è esaurita");
    default:
      return errore ? motivo::DelSistema(errore, cartella) : QStringLiteral("motivo sconosciuto");
  }
}

// What to do about the folder `cartella` that could not be made for
// `errore`, as a sentence of its own ("Libera spazio sul disco ...") or, with
// `minuscolo`, as it follows a colon.
QString RimedioNonCreata(int errore, const QString& cartella, bool minuscolo) {
  QString fare;
  switch (errore) {
    case ENOTDIR:
    case EEXIST:
      fare = QStringLiteral("Togli o rinomina il file che sta al posto di una delle cartelle che la devono contenere");
      break;
    case EACCES:
    case EPERM:
      fare = QStringLiteral("Dai il permesso di scrivere nella cartella che la deve contenere");
      break;
    case EROFS:
      fare = QStringLiteral("Rendi di nuovo scrivibile il disco (montalo in lettura e scrittura)");
      break;
    case ENOSPC:
      fare = motivo::SenzaInode(cartella)
                 ? QStringLiteral("Togli dal disco i file che non servono (conta il loro numero, non la loro "
                                  "dimensione)")
                 : QStringLiteral("Libera spazio sul disco");
      break;
    case EDQUOT:
      fare = QStringLiteral("Libera spazio sul disco (la quota concessa a questo utente è esaurita)");
      break;
    default:
      fare = QStringLiteral("Fai in modo che la cartella si possa creare (le cartelle che la contengono devono "
                            "esistere e si devono poter scrivere)");
      break;
  }
  if (minuscolo) fare[0] = fare[0].toLower();
  return fare + QStringLiteral(" e riavvia il programma");
}

// What the next start makes by itself once the fault is mended, after the
// remedy: the files missing, the ones that stayed as an earlier start left
// them; nothing (a full stop) when there are none.
QString DaSe(const QList<STARTUP::NonCopiato>& nonCopiati) {
  const bool rimasti = std::any_of(nonCopiati.begin(), nonCopiati.end(),
                                   [](const STARTUP::NonCopiato& n) { return n.restaQuelloDiPrima; });
  const bool mancano = std::any_of(nonCopiati.begin(), nonCopiati.end(),
                                   [](const STARTUP::NonCopiato& n) { return !n.restaQuelloDiPrima; });
  if (mancano && rimasti)
    return QStringLiteral(": i file che mancano e quelli rimasti come prima vengono copiati da sé.");
  if (mancano) return QStringLiteral(": i file che mancano vengono copiati da sé.");
  if (rimasti) return QStringLiteral(": i file rimasti come prima vengono copiati di nuovo da sé.");
  return QStringLiteral(".");
}

// The files the install lacks (or does not let read), as a line of a
// message: "Il programma installato non ha ... nella sua cartella ...: non
// è stato possibile copiarli nella cartella dei dati."; empty when none.
QString RigaProgramma(const QList<STARTUP::NonCopiato>& mancanti) {
  QStringList assenti, illeggibili;
  QString cartella;
  for (const STARTUP::NonCopiato& n : mancanti) {
    if (cartella.isEmpty()) cartella = QDir::toNativeSeparators(QFileInfo(n.sorgente).absolutePath());
    if (n.errore == ENOENT) assenti << Descrizione(n.nome, QString());
    else illeggibili << Descrizione(n.nome, n.errore ? motivo::DelSistema(n.errore) : QString());
  }
  if (assenti.isEmpty() && illeggibili.isEmpty()) return {};
  QString riga = QStringLiteral("Il programma installato ");
  if (!assenti.isEmpty()) riga += QStringLiteral("non ha ") + Elenco(assenti);
  if (!illeggibili.isEmpty())
    riga += (assenti.isEmpty() ? QString() : QStringLiteral(" e ")) + QStringLiteral("non lascia leggere ") +
            Elenco(illeggibili);
  return riga + QStringLiteral(" nella sua cartella ") + cartella +
         (mancanti.size() == 1 ? QStringLiteral(": non è stato possibile copiarlo nella cartella dei dati.")
                               : QStringLiteral(": non è stato possibile copiarli nella cartella dei dati."));
}

// The files the install lacks that are still missing in the data folder
// as the start says it: the archive's opening makes one from the reference
// copy, when there is one.
QList<STARTUP::NonCopiato> AncoraMancanti(const GuastoCartella& g) {
  QList<STARTUP::NonCopiato> out;
  for (const STARTUP::NonCopiato& n : g.mancantiNelProgramma)
    if (!QFileInfo::exists(g.cartella + n.nome)) out << n;
  return out;
}

// What a missing reference copy takes away (no message of the start says
// it).
const QString kSenzaRiferimento = QStringLiteral(
    "la copia di riferimento dell'archivio non c'è: un archivio danneggiato o incompleto non si può rimettere a "
    "posto con essa");

// The rest of a message of the folder after its lines: what the fault does
// (`effetti`, and a reference copy the install lacks), then what to do.
QString ConEffetti(QString spiegazione, const GuastoCartella& g, QStringList effetti, const QString& rimedio) {
  for (const STARTUP::NonCopiato& n : AncoraMancanti(g))
    if (n.nome == QLatin1String("Quintora_ini.s3db") && !effetti.contains(kSenzaRiferimento))
      effetti << kSenzaRiferimento;
  if (!effetti.isEmpty()) {
    spiegazione += QStringLiteral("\n\nPer questo:");
    for (int i = 0; i < effetti.size(); ++i)
      spiegazione += QStringLiteral("\n- ") + effetti[i] + (i + 1 < effetti.size() ? u';' : u'.');
  }
  return spiegazione + QStringLiteral("\n\n") + rimedio;
}

}  // namespace

GuastoCartella::Tipo TipoDi(int errore) {
  switch (errore) {
    case 0:
      return GuastoCartella::Tipo::Nessuno;
    case EROFS:
      return GuastoCartella::Tipo::SolaLettura;
    case EACCES:
    case EPERM:
      return GuastoCartella::Tipo::SenzaPermesso;
    case ENOSPC:
    case EDQUOT:
      return GuastoCartella::Tipo::Pieno;
    case ENOENT:
    case ENOTDIR:
      return GuastoCartella::Tipo::NonCreata;
    default:
      return GuastoCartella::Tipo::Altro;
  }
}

GuastoCartella EsaminaCartella(const QString& cartellaDati, const QList<STARTUP::NonCopiato>& nonCopiati,
                               int erroreCartella) {
  GuastoCartella g;
  g.cartella = cartellaDati;
  // A file renewed at every start that could not be renewed stays as it
  // was: said only where the folder takes new files (a full disk refused the
  // new one for its size), not where nothing can be written there at all.
  QList<STARTUP::NonCopiato> nonRinnovati;
  for (const STARTUP::NonCopiato& n : nonCopiati) {
    const bool manca = !n.restaQuelloDiPrima && !QFileInfo::exists(cartellaDati + n.nome);
    if (n.dalProgramma) {
      // The install's fault: the one there, if any, stays (logged by the copy).
      if (manca && n.nome != QLatin1String("QNT_128.png")) g.mancantiNelProgramma << n;
      continue;
    }
    if (n.restaQuelloDiPrima) nonRinnovati << n;
    else if (manca) g.nonCopiati << n;
  }
  if (!g.mancantiNelProgramma.isEmpty()) {
    QStringList nomi;
    for (const STARTUP::NonCopiato& n : g.mancantiNelProgramma) nomi << n.sorgente;
    Log::Write(QStringLiteral("App - il programma installato non ha i file (o non si leggono), che mancano nella "
                              "cartella dei dati: ") +
               nomi.join(QStringLiteral(", ")));
  }
  g.libero = motivo::SpazioLibero(cartellaDati + QStringLiteral("Quintora.s3db"));
  if (erroreCartella != 0) {
    g.tipo = GuastoCartella::Tipo::NonCreata;
    g.errore = erroreCartella;
  } else if (!QFileInfo(cartellaDati).isDir()) {
    // Not made, and not for a fault of its own (the program's own files
    // missing, the start makes no folder): nothing to say of it.
    return g;
  } else if (const int prova = ProvaScrittura(cartellaDati); prova != 0) {
    g.tipo = TipoDi(prova);
    g.errore = prova;
    // A disk without room (or inodes) for one more file refused the new
    // copies for that: the old ones that stay are said as on a full disk.
    if (g.tipo == GuastoCartella::Tipo::Pieno) g.nonCopiati += nonRinnovati;
  } else {
    // The folder takes a new file: a copy refused all the same was refused
    // for its size (a full disk) or by the disk itself.
    g.nonCopiati += nonRinnovati;
    for (const STARTUP::NonCopiato& n : g.nonCopiati) {
      const GuastoCartella::Tipo t = TipoDi(n.errore);
      g.tipo = t == GuastoCartella::Tipo::Nessuno || t == GuastoCartella::Tipo::NonCreata
                   ? GuastoCartella::Tipo::Altro
                   : t;
      g.errore = n.errore;
      if (g.tipo == GuastoCartella::Tipo::Pieno) break;
    }
  }
  // A disk that refuses a new file for want of room may have room all the
  // same, and no inode left for one more file: said as such.
  if (g.tipo == GuastoCartella::Tipo::Pieno && g.errore == ENOSPC &&
      motivo::SenzaInode(cartellaDati + QStringLiteral("Quintora.s3db")))
    g.tipo = GuastoCartella::Tipo::SenzaInode;
  if (g)
    Log::Write(QStringLiteral("App - la cartella dei dati non prende i file (") +
               (g.errore ? motivo::DelSistema(g.errore, cartellaDati + u'x') : QStringLiteral("motivo sconosciuto")) +
               QStringLiteral("; file non copiati: %1): ").arg(g.nonCopiati.size()) + cartellaDati);
  return g;
}

Messaggio MessaggioCartella(const GuastoCartella& g, const QStringList& effetti) {
  using Tipo = GuastoCartella::Tipo;
  QString testo, perche, rimedio;
  switch (g.tipo) {
    case Tipo::Nessuno:
      return {};
    case Tipo::NonCreata:
      testo = QStringLiteral("La cartella dei dati non si può creare.");
      perche = QStringLiteral("Il programma non ha potuto crearla: ") + PercheNonCreata(g.errore, g.cartella) + u'.';
      rimedio = RimedioNonCreata(g.errore, g.cartella, false) + DaSe(g.nonCopiati);
      break;
    case Tipo::SolaLettura:
      testo = QStringLiteral("La cartella dei dati si può solo leggere.");
      perche = QStringLiteral("Il disco che la contiene è montato in sola lettura: il programma non vi può scrivere "
                              "nulla.");
      rimedio = QStringLiteral("Chiudi il programma, rendi di nuovo scrivibile il disco (montalo in lettura e "
                               "scrittura) e riavvia il programma.");
      break;
    case Tipo::SenzaPermesso:
      testo = QStringLiteral("La cartella dei dati si può solo leggere.");
      perche = QStringLiteral("Il programma non ha il permesso di scrivere in questa cartella.");
      rimedio = QStringLiteral("Chiudi il programma, dai il permesso di scrittura alla cartella e riavvia il "
                               "programma.");
      break;
    case Tipo::Pieno:
      // Full only when it is: a copy refused for its size leaves the disk
      // with the room it had, less than the copy needed.
      if (g.errore == EDQUOT) testo = QStringLiteral("Lo spazio sul disco concesso a questo utente è esaurito.");
      else if (motivo::Pieno(g.libero)) testo = QStringLiteral("Il disco della cartella dei dati è pieno.");
      else testo = QStringLiteral("Sul disco della cartella dei dati non c'è abbastanza spazio.");
      if (g.errore == EDQUOT)
        perche = QStringLiteral("La quota di spazio sul disco concessa a questo utente è esaurita") +
                 (g.libero >= 0 ? QStringLiteral(" (liberi: %1)").arg(Dimensione(g.libero)) : QString()) + u'.';
      else
        perche = g.libero >= 0
                     ? QStringLiteral("Sul disco che la contiene restano liberi %1.").arg(Dimensione(g.libero))
                     : QStringLiteral("Sul disco che la contiene non c'è abbastanza spazio.");
      rimedio = QStringLiteral("Libera spazio sul disco e riavvia il programma") + DaSe(g.nonCopiati);
      break;
    case Tipo::SenzaInode:
      testo = QStringLiteral("Il disco della cartella dei dati non può contenere altri file.");
      perche = QStringLiteral("Sul disco che la contiene non si possono creare altri file: ha esaurito gli inode, le "
                              "voci con cui tiene conto dei file");
      if (g.libero > 0) perche += QStringLiteral(", anche se ha ancora %1 liberi").arg(Dimensione(g.libero));
      perche += u'.';
      rimedio = QStringLiteral("Togli dal disco i file che non servono (conta il loro numero, non la loro dimensione) "
                               "e riavvia il programma") +
                DaSe(g.nonCopiati);
      break;
    case Tipo::Altro:
      testo = QStringLiteral("La cartella dei dati non si può scrivere.");
      perche = QStringLiteral("Il sistema rifiuta di scriverci: ") +
               (g.errore ? motivo::DelSistema(g.errore) : QStringLiteral("motivo sconosciuto")) + u'.';
      rimedio = QStringLiteral("Controlla il disco che la contiene e riavvia il programma.");
      break;
  }
  QString spiegazione = QDir::toNativeSeparators(QDir::cleanPath(g.cartella)) + u'\n' + perche;
  if (!g.nonCopiati.isEmpty()) {
    QStringList file;
    qint64 servono = 0;
    for (const STARTUP::NonCopiato& n : g.nonCopiati) {
      // A file refused for another reason than the folder's says its own.
      const bool suo = n.errore != 0 && n.errore != g.errore && TipoDi(n.errore) != g.tipo;
      QString perche = suo ? motivo::DelSistema(n.errore) : QString();
      // An older one, copied by an earlier start, stays in its place.
      if (n.restaQuelloDiPrima)
        perche += (perche.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("resta il file di prima");
      file << Descrizione(n.nome, perche);
      servono += n.dimensione;
    }
    spiegazione += QStringLiteral("\nNon è stato possibile copiarvi ") + Elenco(file);
    if (g.tipo == Tipo::Pieno && servono > 0)
      spiegazione += QStringLiteral(": servono %1").arg(Dimensione(servono));
    spiegazione += u'.';
  }
  if (const QString programma = RigaProgramma(AncoraMancanti(g)); !programma.isEmpty()) {
    spiegazione += u'\n' + programma;
    rimedio += QStringLiteral("\nReinstalla il programma per avere i file che il programma installato non ha.");
  }
  return {QStringLiteral("Quintora"), testo, ConEffetti(spiegazione, g, effetti, rimedio)};
}

Messaggio MessaggioProgramma(const GuastoCartella& g, const QStringList& effetti) {
  const QString riga = RigaProgramma(AncoraMancanti(g));
  if (riga.isEmpty()) return {};
  const QString spiegazione = QDir::toNativeSeparators(QDir::cleanPath(g.cartella)) + u'\n' + riga;
  return {QStringLiteral("Quintora"), QStringLiteral("Il programma installato è incompleto."),
          ConEffetti(spiegazione, g, effetti,
                     QStringLiteral("Reinstalla il programma e riavvialo: i file che mancano vengono copiati da "
                                    "sé."))};
}

QString MotivoNonCopiato(const GuastoCartella& g, const QString& nome) {
  using Tipo = GuastoCartella::Tipo;
  const auto delProgramma = std::find_if(g.mancantiNelProgramma.begin(), g.mancantiNelProgramma.end(),
                                         [&nome](const STARTUP::NonCopiato& c) { return c.nome == nome; });
  if (delProgramma != g.mancantiNelProgramma.end())
    return Nome(nome) + QStringLiteral(" non c'è: il programma installato ") +
           (delProgramma->errore == ENOENT ? QStringLiteral("non ha il file da copiare nella cartella dei dati (")
                                           : QStringLiteral("non lascia leggere il file da copiare nella cartella "
                                                            "dei dati (") +
                                                 motivo::DelSistema(delProgramma->errore) + QStringLiteral(": ")) +
           QDir::toNativeSeparators(delProgramma->sorgente) +
           QStringLiteral("): reinstalla il programma e riavvialo");
  const auto n = std::find_if(g.nonCopiati.begin(), g.nonCopiati.end(),
                              [&nome](const STARTUP::NonCopiato& c) {
                                return c.nome == nome && !c.restaQuelloDiPrima;
                              });
  if (!g || n == g.nonCopiati.end()) return {};
  QString perche, cosaFare;
  switch (g.tipo) {
    case Tipo::Nessuno:
      return {};
    case Tipo::NonCreata:
      perche = QStringLiteral("la cartella dei dati non si è potuta creare (") +
               PercheNonCreata(g.errore, g.cartella) + u')';
      cosaFare = RimedioNonCreata(g.errore, g.cartella, true);
      break;
    case Tipo::SolaLettura:
      perche = QStringLiteral("il disco della cartella dei dati è montato in sola lettura");
      cosaFare = QStringLiteral("rendi di nuovo scrivibile il disco e riavvia il programma");
      break;
    case Tipo::SenzaPermesso:
      perche = QStringLiteral("il programma non ha il permesso di scrivere nella cartella dei dati");
      cosaFare = QStringLiteral("dai il permesso di scrittura alla cartella e riavvia il programma");
      break;
    case Tipo::Pieno:
      perche = g.errore == EDQUOT ? QStringLiteral("la quota di spazio sul disco concessa a questo utente è esaurita")
               : motivo::Pieno(g.libero) ? QStringLiteral("il disco è pieno")
                                         : QStringLiteral("sul disco non c'è abbastanza spazio");
      cosaFare = QStringLiteral("libera spazio sul disco e riavvia il programma");
      break;
    case Tipo::SenzaInode:
      perche = QStringLiteral("il disco non può contenere altri file (ha esaurito gli inode)");
      cosaFare = QStringLiteral("togli dal disco i file che non servono e riavvia il programma");
      break;
    case Tipo::Altro:
      perche = QStringLiteral("il sistema ha rifiutato di scriverci (") +
               (g.errore ? motivo::DelSistema(g.errore) : QStringLiteral("motivo sconosciuto")) + u')';
      cosaFare = QStringLiteral("controlla il disco e riavvia il programma");
      break;
  }
  return Nome(nome) +
         QStringLiteral(" non c'è: la sua copia nella cartella dei dati, all'avvio, non è riuscita perché ") + perche +
         QStringLiteral(": ") + cosaFare;
}

QList<Messaggio> UnMessaggioPerLaCartella(const GuastoCartella& g, const QList<Messaggio>& messaggi) {
  const QList<STARTUP::NonCopiato> mancanti = AncoraMancanti(g);
  if (!g && mancanti.isEmpty()) return messaggi;
  // Without a fault of the folder, only what says that a file the install
  // lacks is not there goes into the message that says so.
  auto dellInstallazione = [&mancanti](const Messaggio& m) {
    return std::any_of(mancanti.begin(), mancanti.end(),
                       [&m](const STARTUP::NonCopiato& n) { return n.nome == m.mancante; });
  };
  QStringList effetti;
  QList<Messaggio> altri;
  for (const Messaggio& m : messaggi) {
    if (m.nellaCartella.isEmpty() || (!g && !dellInstallazione(m))) {
      altri << m;
      continue;
    }
    for (const QString& riga : m.nellaCartella.split(u'\n'))
      if (!effetti.contains(riga)) effetti << riga;
    if (m.seCartellaDetta.isEmpty()) continue;
    Messaggio resta = m;
    resta.spiegazione = m.seCartellaDetta;
    resta.nellaCartella.clear();
    resta.seCartellaDetta.clear();
    altri << resta;
  }
  return QList<Messaggio>{g ? MessaggioCartella(g, effetti) : MessaggioProgramma(g, effetti)} + altri;
}

}  // namespace avvio
