#include "mFunz.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Log.h"

namespace mFunz {
namespace {

// How often the queue looks, while it waits, whether the dialog that keeps
// its first entry waiting has been closed (it also looks as soon as the
// window layer says that one of its windows has hidden, GuardaCoda).
constexpr int kGiroAttesaDialogoMs = 50;

QMutex& HandlerMutex() {
  static QMutex m;
  return m;
}

DialogHandler& CurrentHandler() {
  static DialogHandler h;
  return h;
}

DialogHandler Gestore() {
  QMutexLocker lock(&HandlerMutex());
  return CurrentHandler();
}

bool DialogoDelGestore() {
  std::function<bool()> open;
  {
    QMutexLocker lock(&HandlerMutex());
    open = CurrentHandler().dialogOpen;
  }
  return open && open();
}

// An entry of the queue: a message, a question, or work that waits for its
// turn as they do.
struct Voce {
  enum class Tipo { Messaggio, Domanda, Azione };
  quint64 id = 0;
  Tipo tipo = Tipo::Messaggio;
  QString titolo, messaggio, spiegazione;
  bool conContesto = false;
  QPointer<QObject> contesto;
  // Said over a window of its own (the download window, say): only a dialog
  // over that window keeps it waiting. Gone meanwhile, it is said over the
  // main window.
  QPointer<QObject> finestra;
  std::function<void()> dopo;
  std::function<void(bool)> risposta;
  bool ContestoPerso() const { return conContesto && contesto.isNull(); }
};

struct Coda {
  QList<Voce> voci;
  // The entry on screen, waiting for the player.
  std::optional<Voce> corrente;
  quint64 ultimoId = 0;
  // While an entry's turn runs (its work, or what follows the player's
  // answer to it), what it queues comes next, before what waited already:
  // it is part of that turn.
  int nelTurno = 0;
  qsizetype inserisciA = 0;
  bool avanzando = false;
  bool avanzaPostato = false;
  bool giroPostato = false;
  // The main window has closed: nothing more is shown.
  bool finiti = false;
  QString perche;
  int comandiInCoda = 0;
  // Dialogs open that no window layer may see (DialogoInCorso).
  int dialoghiInCorso = 0;
};

Coda& LaCoda() {
  static Coda c;
  return c;
}

class Turno {
 public:
  Turno() {
    if (LaCoda().nelTurno++ == 0) LaCoda().inserisciA = 0;
  }
  ~Turno() { --LaCoda().nelTurno; }
  Turno(const Turno&) = delete;
  Turno& operator=(const Turno&) = delete;
};

void Avanza();

void PostaAvanza() {
  Coda& c = LaCoda();
  if (c.avanzaPostato || !QCoreApplication::instance()) return;
  c.avanzaPostato = true;
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    LaCoda().avanzaPostato = false;
    Avanza();
  });
}

void PostaGiro() {
  Coda& c = LaCoda();
  if (c.giroPostato || !QCoreApplication::instance()) return;
  c.giroPostato = true;
  QTimer::singleShot(kGiroAttesaDialogoMs, QCoreApplication::instance(), [] {
    LaCoda().giroPostato = false;
    Avanza();
  });
}

// The entry on screen has been closed (`si`: the answer to a question): what
// follows it runs in its turn, then the next entry comes.
void Chiusa(quint64 id, bool si) {
  Coda& c = LaCoda();
  if (!c.corrente || c.corrente->id != id) return;
  Voce v = std::move(*c.corrente);
  c.corrente.reset();
  if (!v.ContestoPerso()) {
    Turno turno;
    if (v.tipo == Voce::Tipo::Messaggio && v.dopo) v.dopo();
    if (v.tipo == Voce::Tipo::Domanda && v.risposta) v.risposta(si);
  }
  // Not from inside the window layer's own handling of the box just closed.
  if (!c.avanzando) PostaAvanza();
}

void NonMostrato(const Voce& v, const QString& perche) {
  if (v.tipo == Voce::Tipo::Azione) return;
  Log::Write(RigaNonMostrato(perche, v.titolo, v.messaggio, v.spiegazione));
}

void Mostra(Voce v) {
  Coda& c = LaCoda();
  // A question nobody is left to take the answer of is not asked.
  if (v.tipo == Voce::Tipo::Domanda && v.ContestoPerso()) return;
  const DialogHandler h = Gestore();
  const quint64 id = v.id;
  const bool domanda = v.tipo == Voce::Tipo::Domanda;
  const QString t = v.titolo, m = v.messaggio, e = v.spiegazione;
  QObject* sopra = v.finestra.data();
  c.corrente = std::move(v);
  bool aperto = false;
  if (!domanda && h.openDialog) {
    aperto = h.openDialog(t, m, e, sopra, [id] { Chiusa(id, false); });
  } else if (domanda && h.openQuestion) {
    aperto = h.openQuestion(t, m, e, sopra, [id](bool si) { Chiusa(id, si); });
  } else if (!domanda) {
    // A window layer that shows a message and returns once it is answered
    // (a test's capture), or none (the debug log).
    if (h.showDialog) h.showDialog(t, m, e, false);
    else Log::Write("mFunz.ShowDialog - " + t + " - " + m + " - " + e);
    Chiusa(id, false);
    return;
  } else {
    bool si = false;
    if (h.askYesNo) si = h.askYesNo(t, m, e);
    else Log::Write("mFunz.ShowQuestionYesNo - " + t + " - " + m + " - " + e);
    Chiusa(id, si);
    return;
  }
  if (!aperto && c.corrente && c.corrente->id == id) {
    // The program is ending: nothing is shown any more.
    NonMostrato(*c.corrente, QStringLiteral("il programma si chiude"));
    c.corrente.reset();
  }
}

// Whether a dialog the player has open keeps `v` waiting: any, or, for what
// is said over a window of its own, one over that window.
bool Tenuta(const Voce& v, const DialogHandler& h) {
  if (LaCoda().dialoghiInCorso > 0) return true;
  if (QObject* finestra = v.finestra.data(); finestra && h.dialogOpenOver) return h.dialogOpenOver(finestra);
  return h.dialogOpen && h.dialogOpen();
}

void Avanza() {
  Coda& c = LaCoda();
  if (c.avanzando || c.corrente || c.finiti) return;
  c.avanzando = true;
  while (!c.corrente && !c.voci.isEmpty() && !c.finiti) {
    // Over a dialog the player has open nothing opens: a key or a click
    // meant for it would go to this one. The first entry no dialog keeps
    // waiting comes: what is said over a window of its own comes while that
    // window is open, before what waits for it to close.
    const DialogHandler h = Gestore();
    qsizetype pronta = -1;
    for (qsizetype i = 0; i < c.voci.size() && pronta < 0; ++i)
      if (!Tenuta(c.voci[i], h)) pronta = i;
    if (pronta < 0) {
      PostaGiro();
      break;
    }
    Voce v = c.voci.takeAt(pronta);
    if (v.tipo == Voce::Tipo::Azione) {
      if (!v.ContestoPerso() && v.dopo) {
        Turno turno;
        v.dopo();
      }
    } else {
      Mostra(std::move(v));
    }
  }
  c.avanzando = false;
}

void Accoda(Voce v) {
  Coda& c = LaCoda();
  if (c.finiti) {
    NonMostrato(v, c.perche);
    return;
  }
  v.id = ++c.ultimoId;
  if (c.nelTurno > 0) c.voci.insert(std::min(c.inserisciA++, c.voci.size()), std::move(v));
  else c.voci.append(std::move(v));
  Avanza();
}

Voce NuovaVoce(Voce::Tipo tipo, QObject* contesto, const QString& titolo = {}, const QString& messaggio = {},
               const QString& spiegazione = {}) {
  Voce v;
  v.tipo = tipo;
  v.titolo = titolo;
  v.messaggio = messaggio;
  v.spiegazione = spiegazione;
  v.conContesto = contesto != nullptr;
  v.contesto = contesto;
  return v;
}

// The window of its own `contesto` belongs to (without it, the one the
// player is in now); null for the main window.
QObject* FinestraDi(const QObject* contesto) {
  const std::function<QObject*(const QObject*)> di = Gestore().windowOf;
  return di ? di(contesto) : nullptr;
}

// Whether the queue itself keeps what would open now over `finestra` (null:
// the main window) waiting: an entry on screen, a dialog opened out of the
// window layer's sight, or entries that wait their turn (inside a turn, what
// runs follows them). Over a window of its own, only what waits to be said
// over that window counts.
bool CodaTiene(const QObject* finestra = nullptr) {
  const Coda& c = LaCoda();
  if (c.corrente || c.dialoghiInCorso > 0) return true;
  if (c.voci.isEmpty() || c.nelTurno > 0 || c.finiti) return false;
  if (!finestra) return true;
  return std::any_of(c.voci.cbegin(), c.voci.cend(), [finestra](const Voce& v) { return v.finestra == finestra; });
}

}  // namespace

DialogHandler SetDialogHandler(DialogHandler handler) {
  QMutexLocker lock(&HandlerMutex());
  DialogHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(handler);
  return previous;
}

void ShowDialog(const QString& title, const QString& message, const QString& explanation, bool question) {
  Voce v = NuovaVoce(question ? Voce::Tipo::Domanda : Voce::Tipo::Messaggio, nullptr, title, message, explanation);
  v.finestra = FinestraDi(nullptr);
  Accoda(std::move(v));
}

void ShowQuestionYesNo(const QString& title, const QString& message, const QString& explanation, QObject* contesto,
                       std::function<void(bool)> risposta) {
  Voce v = NuovaVoce(Voce::Tipo::Domanda, contesto, title, message, explanation);
  v.finestra = FinestraDi(contesto);
  v.risposta = std::move(risposta);
  Accoda(std::move(v));
}

void DiDaSolo(const QString& title, const QString& message, const QString& explanation, QObject* contesto,
              std::function<void()> dopo) {
  Voce v = NuovaVoce(Voce::Tipo::Messaggio, contesto, title, message, explanation);
  v.dopo = std::move(dopo);
  Accoda(std::move(v));
}

void ChiediDaSolo(const QString& title, const QString& message, const QString& explanation, QObject* contesto,
                  std::function<void(bool)> risposta) {
  Voce v = NuovaVoce(Voce::Tipo::Domanda, contesto, title, message, explanation);
  v.risposta = std::move(risposta);
  Accoda(std::move(v));
}

void QuandoNessunDialogo(QObject* contesto, std::function<void()> fatto, const QObject* sopra) {
  Voce v = NuovaVoce(Voce::Tipo::Azione, contesto);
  if (sopra) v.finestra = FinestraDi(sopra);
  v.dopo = std::move(fatto);
  Accoda(std::move(v));
}

void GuardaCoda() {
  if (!LaCoda().voci.isEmpty()) PostaAvanza();
}

int InCoda() { return static_cast<int>(LaCoda().voci.size()); }

QString RigaNonMostrato(const QString& perche, const QString& title, const QString& message,
                        const QString& explanation) {
  return QStringLiteral("mFunz - messaggio non mostrato (") + perche + QStringLiteral("): ") + title +
         QStringLiteral(" - ") + message + QStringLiteral(" - ") + explanation;
}

void FinisciMessaggi(const QString& perche) {
  Coda& c = LaCoda();
  c.finiti = true;
  c.perche = perche;
  for (const Voce& v : std::exchange(c.voci, {})) NonMostrato(v, perche);
}

void IniziaMessaggi() {
  Coda& c = LaCoda();
  c.finiti = false;
  c.perche.clear();
}

ComandoInCoda::ComandoInCoda() { ++LaCoda().comandiInCoda; }
ComandoInCoda::~ComandoInCoda() { --LaCoda().comandiInCoda; }
bool InComandoInCoda() { return LaCoda().comandiInCoda > 0; }

std::shared_ptr<void> DialogoInCorso() {
  ++LaCoda().dialoghiInCorso;
  return std::shared_ptr<void>(nullptr, [](void*) {
    --LaCoda().dialoghiInCorso;
    GuardaCoda();
  });
}

bool DialogoAperto() { return CodaTiene() || DialogoDelGestore(); }

bool DialogoApertoSopra(const QObject* contesto) {
  if (CodaTiene(contesto ? FinestraDi(contesto) : nullptr)) return true;
  const std::function<bool(const QObject*)> sopra = Gestore().dialogOpenOver;
  return sopra ? sopra(contesto) : DialogoDelGestore();
}

QString CheCosaTiene(const QObject* contesto) {
  const std::function<QString(const QObject*)> che = Gestore().whatIsOpen;
  if (che) {
    if (QString detto = che(contesto); !detto.isEmpty()) return detto;
  }
  const Coda& c = LaCoda();
  if (c.corrente)
    return c.corrente->tipo == Voce::Tipo::Domanda ? QStringLiteral("questa domanda") : QStringLiteral("questo messaggio");
  if (c.dialoghiInCorso > 0) return QStringLiteral("la richiesta del nome");
  if (DialogoApertoSopra(contesto)) return QStringLiteral("i messaggi in attesa");
  return QString();
}

void ChiudiDialogo(const QString& message) {
  // Still to be shown: no longer so, never said.
  LaCoda().voci.removeIf(
      [&message](const Voce& v) { return v.tipo == Voce::Tipo::Messaggio && v.messaggio == message; });
  std::function<void(const QString&)> close;
  {
    QMutexLocker lock(&HandlerMutex());
    close = CurrentHandler().closeDialog;
  }
  if (close) close(message);
}

void CambiaSpiegazione(const QString& message, const QString& explanation) {
  Coda& c = LaCoda();
  for (Voce& v : c.voci)
    if (v.tipo != Voce::Tipo::Azione && v.messaggio == message) v.spiegazione = explanation;
  if (c.corrente && c.corrente->messaggio == message) c.corrente->spiegazione = explanation;
  std::function<void(const QString&, const QString&)> update;
  {
    QMutexLocker lock(&HandlerMutex());
    update = CurrentHandler().updateDialog;
  }
  if (update) update(message, explanation);
}

std::optional<QDateTime> ToDate(const QString& text) {
  static const QRegularExpression sqlDate(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  const QString t = text.trimmed().toLower();
  const auto m = sqlDate.match(t);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return std::nullopt;
  return QDateTime(d, QTime(0, 0, 0), Qt::LocalTime);
}

QString FormatText(double value, qint64 decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 23) decimals = 23;
  // The integer part is all "#": digits only where significant, so a zero
  // integer part is left out before the point (".30"); with no decimals a
  // zero still reads "0".
  QString s = QString::number(value, 'f', static_cast<int>(decimals));
  if (s == "-0" || (s.startsWith("-") && s.mid(1).toDouble() == 0.0)) s = s.mid(1);
  if (decimals > 0) {
    if (s.startsWith(QStringLiteral("0."))) s.remove(0, 1);
    else if (s.startsWith(QStringLiteral("-0."))) s.remove(1, 1);
  }
  s.replace(',', '.');
  return s;
}

double ValDecimale(const QString& text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const qsizetype start = i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  bool digits = false, point = false;
  for (; i < n; ++i) {
    const QChar ch = text[i];
    if (ch >= u'0' && ch <= u'9') {
      digits = true;
    } else if (ch == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);  // C locale: "." is the point
  return ok && std::isfinite(v) ? v : 0.0;
}

qint64 Val(const QString& text) {
  const double v = ValDecimale(text);
  if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (v <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(v));
}

qint64 RandomNumber(qint64 lowest, qint64 highest) {
  if (lowest > highest) std::swap(lowest, highest);
  if (lowest == highest) return lowest;
  return QRandomGenerator::global()->bounded(lowest, highest + 1);
}

QString LongEuropeanDate(const QDate& date, const QString& separator) {
  const QString day = (QStringLiteral("00") + QString::number(date.day())).right(2);
  const QString month = (QStringLiteral("00") + QString::number(date.month())).right(2);
  const QString year = (QStringLiteral("0000") + QString::number(date.year())).right(4);
  return day + separator + month + separator + year;
}

QString NomeFileSicuro(const QString& nome, const QString& estensione) {
  // Quotes make the file dialog read a list of names, "*", "?" and "[" a
  // filter, a leading "~" the home folder, a leading "." a hidden file; the
  // rest are separators or reserved on some file systems.
  QString out;
  out.reserve(nome.size() + estensione.size() + 1);
  for (QChar c : nome) {
    if (c == u'"') continue;
    if (c.category() == QChar::Other_Control) continue;
    if (QStringView(u"/\\:*?<>|[]").contains(c))
      out += u'-';
    else
      out += c;
  }
  const QString bordi = QStringLiteral(" .-~");
  qsizetype da = 0, a = out.size();
  while (da < a && bordi.contains(out[da])) ++da;
  while (a > da && bordi.contains(out[a - 1])) --a;
  out = out.mid(da, a - da);
  // Room for the extension within the file systems' 255 bytes.
  while (out.toUtf8().size() > 200) out.chop(out.back().isLowSurrogate() ? 2 : 1);
  const QString finale = QStringLiteral(".") + estensione;
  if (out.endsWith(finale, Qt::CaseInsensitive)) out.chop(finale.size());
  while (!out.isEmpty() && bordi.contains(out.back())) out.chop(1);
  if (out.isEmpty()) out = QStringLiteral("Sistema");
  return out + finale;
}

}  // namespace mFunz
