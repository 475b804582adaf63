#include "AppMain.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFont>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QFontDatabase>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QPointer>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include "AvvioDati.h"
#include "CopiaUnica.h"
#include "DbSQLite.h"
#include "Log.h"
#include "MessaggiQt.h"
#include "MainMenuBar.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

// Qt's global share context, which Qt's private headers declare.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace App {
namespace {

// The share context put in place, empty, before the application object.
QOpenGLContext* g_contestoWeb = nullptr;

struct State {
  std::unique_ptr<STARTUP> start;
  QHash<QString, TB01_GIOCAONLINE> operators;
  std::unique_ptr<NotificationCenter> center;
  std::unique_ptr<NotificationCenterDelegate> centerDelegate;
  NotificationCenterFactory factory;
  QString shippedOverride;
  QString appDataOverride;
};

State& S() {
  static State s;
  return s;
}

// The few texts of Qt's dialogs that Qt's Italian translation leaves in
// English (the double-sided and page-range options of the print dialog and
// its message on a wrong page range, the "Advanced" tab of the printer
// properties, the type column of the file dialog). Consulted before qtbase_it.
class QtItalianGaps : public QTranslator {
 public:
  explicit QtItalianGaps(QObject* parent) : QTranslator(parent) {}
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation, int) const override {
    static const struct {
      const char* context;
      const char* source;
      const char* italian;
    } gaps[] = {
        {"QPrintSettingsOutput", "Double Sided Printing", "Stampa fronte/retro"},
        {"QPrintSettingsOutput", "Off", "Disattivata"},
        {"QPrintSettingsOutput", "Long side binding", "Rilegatura sul lato lungo"},
        {"QPrintSettingsOutput", "Short side binding", "Rilegatura sul lato corto"},
        {"QPrintSettingsOutput", "Pages", "Pagine"},
        {"QPrintSettingsOutput",
         "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
         "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
         "Pagine o intervalli separati da virgole; un intervallo è fatto di due numeri separati da un trattino. "
         "Ad esempio 3,5-7,9 stampa le pagine 3, 5, 6, 7 e 9."},
        {"QPrintDialog", "Invalid Pages Definition", "Intervallo di pagine non valido"},
        {"QPrintDialog",
         "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges "
         "and make sure ranges do not intersect with each other.",
         "\"%1\" non è scritto correttamente: separare le pagine e gli intervalli con la virgola, unire con il "
         "trattino i due numeri di un intervallo (ad esempio 3,5-7) e fare in modo che gli intervalli non si "
         "sovrappongano."},
        {"QPrintPropertiesWidget", "Advanced", "Avanzate"},
        {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
         "Alcune opzioni sono in conflitto: correggerle."},
        {"QAbstractFileIconProvider", "Folder", "Cartella"},
        {"QAbstractFileIconProvider", "Drive", "Unità"},
    };
    Q_UNUSED(disambiguation);
    for (const auto& g : gaps)
      if (qstrcmp(g.context, context) == 0 && qstrcmp(g.source, source) == 0) return QString::fromUtf8(g.italian);
    return QString();
  }
};
// The size and date columns of Qt's file dialog as an Italian reads them.
// Qt writes them in the desktop's locale ("12/13/26 10:16 PM", "2.00 KiB"
// under en_US), whatever the program's; the dialog shows them through this
// model, which writes them in the program's locale (Italian).
class ColonneFileItaliane : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const QVariant shown = QIdentityProxyModel::data(index, role);
    if (role != Qt::DisplayRole || (index.column() != 1 && index.column() != 3)) return shown;
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Qt leaves the cell empty for a folder's size and an unknown date.
    if (!files || shown.toString().isEmpty()) return shown;
    const QModelIndex source = mapToSource(index);
    const QLocale locale;
    if (index.column() == 1)
      return locale.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
    return locale.toString(files->lastModified(source), QLocale::ShortFormat);
  }
};

// Every column of the file dialog's detailed list as wide as its heading at
// least (Qt sizes them for English texts, and cut "Dimensioni" to
// "Dimensior"), and, shown, the dialog wide enough for all the headings,
// as far as the screen allows.
void IntestazioniIntere(QFileDialog* dialog, bool mostrato) {
  auto* lista = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!lista || !lista->header()) return;
  QHeaderView* h = lista->header();
  int totale = 0;
  for (int i = 0; i < h->count(); ++i) {
    if (h->isSectionHidden(i)) continue;
    const int serve = h->sectionSizeHint(i);
    if (h->sectionSize(i) < serve) h->resizeSection(i, serve);
    totale += h->sectionSize(i);
  }
  const int manca = totale - lista->viewport()->width();
  if (!mostrato || manca <= 0) return;
  int larghezza = dialog->width() + manca + lista->frameWidth() * 2;
  if (const QScreen* schermo = dialog->screen())
    larghezza = std::min(larghezza, schermo->availableGeometry().width() * 9 / 10);
  if (larghezza > dialog->width()) dialog->resize(larghezza, dialog->height());
}

// Gives every file dialog of the program the Italian columns, before it is
// first shown, and headings that fit them.
class DialoghiFileItaliani : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Polish && event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QFileDialog*>(watched);
    if (!dialog) return false;
    if (event->type() == QEvent::Polish && !dialog->proxyModel())
      dialog->setProxyModel(new ColonneFileItaliane(dialog));
    // (Shown, the dialog has put back the widths it kept from last time.)
    IntestazioniIntere(dialog, event->type() == QEvent::Show);
    return false;
  }
};

QElapsedTimer& Startup() {
  static QElapsedTimer t;
  return t;
}

// A request from outside to end the program (SIGTERM as the session ends or
// `kill` asks, SIGINT from a terminal, SIGHUP as it closes) ends it as the
// player does by closing the main window: the databases closed, the workers
// of the pages stopped and waited for. The signal only writes a byte into a
// pipe, which the window's thread reads. A signal whoever started the program
// set to be ignored (SIGHUP under `nohup`, SIGINT for a job started in the
// background) stays ignored.
int g_richiestaFine[2] = {-1, -1};
bool g_fineRichiesta = false;

void SegnalaFine(int) {
  // What the interrupted code reads of errno is its own, not this write's.
  const int errnoInterrotto = errno;
  // Every wait for a file ends at once, also one that holds the window's
  // thread (the archive's opening), which then reads the pipe.
  DbSQLite::FinisciAttese();
  const char byte = 1;
  [[maybe_unused]] const ssize_t scritti = ::write(g_richiestaFine[1], &byte, 1);
  errno = errnoInterrotto;
}

void AscoltaRichiesteDiFine() {
  if (g_richiestaFine[0] >= 0 || ::pipe2(g_richiestaFine, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction azione {};
  azione.sa_handler = SegnalaFine;
  sigemptyset(&azione.sa_mask);
  azione.sa_flags = SA_RESTART;
  for (int segnale : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction ereditata {};
    if (sigaction(segnale, nullptr, &ereditata) == 0 && ereditata.sa_handler == SIG_IGN) continue;
    sigaction(segnale, &azione, nullptr);
  }
}

// On the window's thread, once there is an application object: what is shown
// closes (a message of the start, a dialog, the main window, whose closing
// quits), and no further message of the start is shown.
void LeggiRichiesteDiFine(QObject* owner) {
  if (g_richiestaFine[0] < 0) return;
  auto* notifier = new QSocketNotifier(g_richiestaFine[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
    char letti[16];
    while (::read(g_richiestaFine[0], letti, sizeof letti) > 0) {
    }
    if (g_fineRichiesta) return;
    Log::Write(QStringLiteral("App - richiesta di chiusura dall'esterno"));
    g_fineRichiesta = true;
    // A command that waits for a file another program holds (a save on its
    // worker) gives up at once, having written nothing: the program ends now.
    DbSQLite::FinisciAttese();
    // The main window first: the writes that wait are made, or kept to be
    // said at the next start, while the dialogs the player has open (and
    // the prompts that still wait for an answer) are still there.
    if (wMain::HasInstance()) wMain::Instance()->close();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
  });
}

}  // namespace

const QElapsedTimer& StartupTimer() { return Startup(); }

void DiGiaAperto(const QString& cartellaDati, qint64 processo, std::function<void()> letto) {
  QString chi = QStringLiteral("Un'altra copia del programma");
  if (processo > 0) chi += QStringLiteral(" (processo %1)").arg(processo);
  const QString testo = QStringLiteral("Quintora è già aperto su questi file.");
  Log::Write(QStringLiteral("App - ") + testo + QStringLiteral(" Cartella dei dati: ") + cartellaDati);
  mFunz::DiDaSolo(TitoloApp, testo,
                  chi + QStringLiteral(" usa i file della cartella\n") + QDir::toNativeSeparators(cartellaDati) +
                      QStringLiteral("\ne non ha mostrato la sua finestra: forse si sta ancora avviando, o è "
                                     "bloccata. Due copie del programma non lavorano sugli stessi file: passa alla "
                                     "finestra di quella copia, oppure chiudila e avvia di nuovo Quintora."),
                  nullptr, std::move(letto));
}

void InUso(const QString& cartellaDati, const QString& file, const QString& chi, const QString& rimedio,
           bool fuoriVista, std::function<void()> letto) {
  const QString testo = fuoriVista ? QStringLiteral("La cartella dei dati è usata da un programma che da qui non si "
                                                    "vede.")
                                   : QStringLiteral("La cartella dei dati è già in uso.");
  Log::Write(QStringLiteral("App - ") + testo + QStringLiteral(" Cartella dei dati: ") + cartellaDati);
  // The lock named is the one found held: the folder's own, or a file.
  const bool cartella = QDir::cleanPath(file) == QDir::cleanPath(cartellaDati);
  const QString tenuto =
      cartella ? QStringLiteral("Quintora tiene un blocco della cartella dei dati\n") + QDir::toNativeSeparators(file) +
                     QStringLiteral("\nper evitare che due programmi lavorino sugli stessi file, e quel blocco è "
                                    "tenuto ")
               : QStringLiteral("Quintora tiene il file\n") + QDir::toNativeSeparators(file) +
                     QStringLiteral("\nper evitare che due programmi lavorino sugli stessi file, e quel file è "
                                    "tenuto ");
  mFunz::DiDaSolo(TitoloApp, testo,
                  tenuto + chi + QStringLiteral(".\nQuesto avvio finisce, per non aprire i file della cartella\n") +
                      QDir::toNativeSeparators(cartellaDati) +
                      QStringLiteral("\nmentre un altro programma li usa.\n\n") + rimedio,
                  nullptr, std::move(letto));
}

avvio::Messaggio SenzaBlocco(const QString& file, const QString& motivo, const QString& rimedio, bool ascolta,
                             bool perLaCartella, const QString& canaleAltrui, bool conLaCartella) {
  QString spiegazione = QStringLiteral("Quintora tiene il file\n") + QDir::toNativeSeparators(file) +
                        QStringLiteral("\nper evitare che due copie del programma lavorino sugli stessi file, ma "
                                       "questa volta non ha potuto: ") +
                        motivo;
  if (conLaCartella) {
    // Held all the same, with the folder's own lock: every later start on
    // this computer meets it.
    spiegazione += QStringLiteral(".\n\nIl programma si è aperto tenendo al suo posto un blocco della cartella dei "
                                  "dati stessa, e ") +
                   (ascolta ? QStringLiteral("un nuovo avvio su questo computer porterà in primo piano questa "
                                             "finestra.")
                            : QStringLiteral("un nuovo avvio su questo computer dirà che la cartella dei dati è già in "
                                             "uso."));
  } else {
    spiegazione += QStringLiteral(".\n\nIl programma si è aperto lo stesso");
    spiegazione += ascolta ? QStringLiteral(", e un nuovo avvio porterà in primo piano questa finestra.")
                           : QStringLiteral(": non avviarlo una seconda volta finché è aperto.");
  }
  if (!canaleAltrui.isEmpty())
    spiegazione += QStringLiteral(" Il canale con cui un nuovo avvio troverebbe questa finestra è occupato ") +
                   canaleAltrui + u'.';
  if (!rimedio.isEmpty()) spiegazione += QStringLiteral("\n\n") + rimedio;
  avvio::Messaggio m{TitoloApp, QStringLiteral("Il file di blocco della cartella dei dati non si può usare."),
                     spiegazione};
  // A fault of the data folder is said with it, in its one message.
  if (perLaCartella && canaleAltrui.isEmpty())
    m.nellaCartella =
        QStringLiteral("il file di blocco (") + QLatin1String(CopiaUnica::kNomeBlocco) +
        (ascolta ? QStringLiteral(") non si può usare: un nuovo avvio porterà lo stesso in primo piano questa "
                                  "finestra")
                 : conLaCartella
                     ? QStringLiteral(") non si può usare: il programma tiene al suo posto un blocco della cartella "
                                      "stessa")
                     : QStringLiteral(") non si può usare: non avviare il programma una seconda volta finché è "
                                      "aperto"));
  return m;
}

avvio::Messaggio CanaleDiAltri(const QString& cartellaDati, const QString& canaleAltrui) {
  return {TitoloApp, QStringLiteral("Un altro programma occupa il canale di Quintora per questa cartella dei dati."),
          QStringLiteral("Quintora si fa trovare dai nuovi avvii sulla cartella\n") +
              QDir::toNativeSeparators(cartellaDati) +
              QStringLiteral("\nattraverso un canale locale (il socket @") +
              QString::fromLatin1(CopiaUnica::NomeCanale(cartellaDati)) +
              QStringLiteral("), per portare in primo piano la sua finestra invece di aprire una seconda copia. "
                             "Questa volta quel canale è occupato ") +
              canaleAltrui +
              QStringLiteral(".\n\nIl programma si è aperto lo stesso, e tiene i suoi file: "
                             "finché quel programma occupa il canale, un nuovo avvio di Quintora su questa cartella "
                             "dirà che la cartella è già in uso, senza poter portare in primo piano questa "
                             "finestra.\n\nChiudi quel programma: al prossimo avvio Quintora userà di nuovo il "
                             "canale.")};
}

bool FineRichiesta() { return g_fineRichiesta; }

void AscoltaFineDallEsterno(QObject* owner) {
  AscoltaRichiesteDiFine();
  LeggiRichiesteDiFine(owner);
}

STARTUP* cStart() { return S().start.get(); }
QHash<QString, TB01_GIOCAONLINE>& dicGiocaOnline() { return S().operators; }
NotificationCenter* macNotifyCenter() { return S().center.get(); }
NotificationCenterDelegate* macNotifyCenterDelegate() { return S().centerDelegate.get(); }

void SetNotificationCenterFactory(NotificationCenterFactory factory) { S().factory = std::move(factory); }

void SetStartupOverrides(const QString& shippedFolder, const QString& appDataFolder) {
  S().shippedOverride = shippedFolder;
  S().appDataOverride = appDataFolder;
}

void Event_Open() {
  State& s = S();
  s.operators = QHash<QString, TB01_GIOCAONLINE>();
  s.start = std::make_unique<STARTUP>();
  s.start->overrideContIni = s.shippedOverride;
  s.start->overrideAppData = s.appDataOverride;
  // The archive's check runs on its own thread while the start goes on, and
  // so does the copy of the shipped files, which the main window's Open event
  // waits for before it opens the databases. Without the shipped folder the
  // copy runs here, since it then shows its message.
  wMain::StartArchiveCheck(s.start->pathAppIni());
  if (QFileInfo(s.start->pathContIni()).isDir()) {
    wMain::WaitBeforeOpening(avvio::SulSuoThread([start = s.start.get()] {
      start->CreaCartelleProgramma();
      // The opening then finds the reference copy read.
      avvio::LeggiRiferimentoInAnticipo(start->pathAppIni());
    }));
  } else {
    s.start->CreaCartelleProgramma();
  }
  s.center = s.factory ? s.factory() : std::make_unique<FreedesktopNotificationCenter>();
  s.centerDelegate = std::make_unique<MyNSUserNotificationCenterDelegateMBS>();
  s.center->setDelegate(s.centerDelegate.get());
  // Whatever the start began on threads of its own (the user database's
  // check may go on after the window shows) ends before what it uses goes,
  // however the program ends.
  static bool fineRegistrata = false;
  if (!std::exchange(fineRegistrata, true)) qAddPostRoutine([] { wMain::StopEarlyWork(); });
  wMain* window = wMain::Instance();
  window->Show();
}

void Event_Close() {
  State& s = S();
  if (s.center) s.center->setDelegate(nullptr);
  s.center.reset();
  s.centerDelegate.reset();
}

void PreparaContestoWeb() {
  if (!g_contestoWeb || g_contestoWeb->isValid() || qt_gl_global_share_context() != g_contestoWeb) return;
  g_contestoWeb->setScreen(QGuiApplication::primaryScreen());
  g_contestoWeb->setFormat(QSurfaceFormat::defaultFormat());
  if (!g_contestoWeb->create()) Log::Write("App.PreparaContestoWeb - contesto OpenGL non creato");
}

// Qt makes a message box as wide as its first line and wraps the explanation
// under it to that width, so that a short sentence ("Il sistema è stato
// elaborato correttamente.") stands on three lines. The explanation gets the
// width of its longest line, up to a width that still reads well (and half
// the screen), past which it wraps.
namespace {

void LargaQuantoLaSpiegazione(QMessageBox& box) {
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  if (!label || box.informativeText().isEmpty()) return;
  constexpr int kLarghezzaMassima = 500;
  int limit = kLarghezzaMassima;
  if (const QScreen* screen = box.screen()) limit = std::min(limit, screen->availableGeometry().width() / 2);
  const QFontMetrics metrics(label->font());
  int widest = 0;
  for (const QString& line : box.informativeText().split(u'\n'))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  label->setMinimumWidth(std::min(widest + metrics.averageCharWidth(), limit));
}

}  // namespace

namespace {

// Looks again at the queue of messages as soon as a window hides: the one
// that kept its first message waiting may have been it.
class FinestreChiuse : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
      mFunz::GuardaCoda();
    return false;
  }
};

// An atom of the X server by its name (XCB_NONE when it cannot be had).
xcb_atom_t Atomo(xcb_connection_t* c, const char* nome) {
  if (!c) return XCB_NONE;
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(qstrlen(nome)), nome);
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

// The X window system's request to close a window (its close button, Alt+F4,
// the taskbar's "Chiudi"), which the window manager sends as a
// WM_DELETE_WINDOW client message: seen before Qt handles it, which it then
// does as ever (ChiusuraDalSistema).
class RichiesteDiChiusuraX : public QAbstractNativeEventFilter {
 public:
  RichiesteDiChiusuraX(xcb_connection_t* connessione)
      : protocolli_(Atomo(connessione, "WM_PROTOCOLS")), chiudi_(Atomo(connessione, "WM_DELETE_WINDOW")) {}

  bool nativeEventFilter(const QByteArray& tipo, void* messaggio, qintptr*) override {
    if (tipo != "xcb_generic_event_t" || !messaggio || protocolli_ == XCB_NONE || chiudi_ == XCB_NONE) return false;
    const auto* evento = static_cast<const xcb_generic_event_t*>(messaggio);
    if ((evento->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(evento);
    if (m->format != 32 || m->type != protocolli_ || m->data.data32[0] != chiudi_) return false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->internalWinId() == static_cast<WId>(m->window)) {
        ChiusuraDalSistema(w);
        break;
      }
    }
    return false;
  }

 private:
  xcb_atom_t protocolli_;
  xcb_atom_t chiudi_;
};

void AscoltaChiusureBloccate() {
  static bool fatto = false;
  if (fatto || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  fatto = true;
  // Lives as long as the program.
  QCoreApplication::instance()->installNativeEventFilter(new RichiesteDiChiusuraX(x11->connection()));
}

}  // namespace

namespace {

// A message box made as the program's boxes are: its title, text and
// explanation, as wide as the explanation, which can be selected.
void PreparaMessaggio(QMessageBox& box, const QString& title, const QString& message, const QString& explanation) {
  box.setWindowTitle(title);
  box.setText(message);
  box.setInformativeText(explanation);
}

void RendiLeggibile(QMessageBox& box) {
  LargaQuantoLaSpiegazione(box);
  // What the explanation gives to copy (a file's path, an address to open
  // by hand) can be selected with the mouse.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// A plain message: its text, an OK button.
void PreparaAvviso(QMessageBox& box, const QString& title, const QString& message, const QString& explanation) {
  PreparaMessaggio(box, title, message, explanation);
  box.setIcon(QMessageBox::Information);
  box.setStandardButtons(QMessageBox::Ok);
  RendiLeggibile(box);
}

// A Yes/No question, Yes by default and No on Escape; its Yes button.
QPushButton* PreparaDomanda(QMessageBox& box, const QString& title, const QString& message,
                            const QString& explanation) {
  PreparaMessaggio(box, title, message, explanation);
  box.setIcon(QMessageBox::Question);
  QPushButton* no = box.addButton("No", QMessageBox::RejectRole);
  QPushButton* yes = box.addButton(kYes(), QMessageBox::AcceptRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  LargaQuantoLaSpiegazione(box);
  return yes;
}

// The window a message of the queue is said over: `sopra` while it is
// shown, else the main window while it is (the program's own messages
// belong to it), else the active one.
QWidget* FinestraDellaCoda(QObject* sopra) {
  if (auto* w = qobject_cast<QWidget*>(sopra); w && w->isVisible()) return w;
  if (wMain::HasInstance() && wMain::Instance()->isVisible()) return wMain::Instance();
  return QApplication::activeWindow();
}

bool DialogoDaRispondere(const QWidget* w);
QString DialogoCheTiene(const QObject* contesto);

}  // namespace

QObject* FinestraPropria(const QObject* contesto) {
  const QWidget* w = nullptr;
  if (contesto) {
    const auto* widget = qobject_cast<const QWidget*>(contesto);
    if (!widget) return nullptr;
    w = widget->window();
  } else {
    w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activeWindow();
    // Out of the dialogs that ask something, to the window they were opened over.
    while (w && DialogoDaRispondere(w) && w->parentWidget()) w = w->parentWidget()->window();
    if (w && DialogoDaRispondere(w)) w = nullptr;
  }
  if (!w || (wMain::HasInstance() && w == wMain::Instance())) return nullptr;
  return const_cast<QWidget*>(w);
}

namespace {

// A box said over a window of its own (the about window, the download
// window) that closes before the box is answered (the about window closes as
// its review page opens): the box goes over the main window, still to be
// read, rather than with that window.
class SopraLaFinestraPrincipale : public QObject {
 public:
  SopraLaFinestraPrincipale(QMessageBox* box, QWidget* finestra) : QObject(box), box_(box), finestra_(finestra) {
    finestra->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != finestra_ || event->type() != QEvent::Hide) return false;
    finestra_->removeEventFilter(this);
    if (!box_ || !box_->isVisible() || !wMain::HasInstance() || !wMain::Instance()->isVisible() || g_fineRichiesta)
      return false;
    // Now, before that window may go with its children.
    box_->setParent(wMain::Instance(), box_->windowFlags());
    box_->open();
    return false;
  }

 private:
  QPointer<QMessageBox> box_;
  QPointer<QWidget> finestra_;
};

// Opens `box` without waiting for it (open(): modal to the window it is said
// over, no event loop of its own) and deletes it once closed; `fine` runs
// once, as it closes or goes with its window.
void ApriSenzaAttendere(QMessageBox* box, std::function<void()> fine) {
  if (QWidget* sopra = box->parentWidget(); sopra && wMain::HasInstance() && sopra->window() != wMain::Instance())
    new SopraLaFinestraPrincipale(box, sopra->window());
  auto una = std::make_shared<std::function<void()>>(std::move(fine));
  QObject::connect(box, &QDialog::finished, box, [box, una] {
    // The window it was said over takes the keyboard back.
    if (QWidget* sopra = box->parentWidget(); sopra && sopra->isVisible()) sopra->activateWindow();
    box->deleteLater();
    if (auto f = std::exchange(*una, nullptr)) f();
  });
  QObject::connect(box, &QObject::destroyed, QCoreApplication::instance(), [una] {
    // Gone with its window: what follows comes from the event loop.
    if (auto f = std::exchange(*una, nullptr)) QTimer::singleShot(0, QCoreApplication::instance(), f);
  });
  box->open();
}

}  // namespace

void InstallGuiDialogs() {
  mFunz::DialogHandler h;
  // Every message and question opens with open(), none with a nested event
  // loop: its answer comes to what follows it once it is closed.
  h.openDialog = [](const QString& title, const QString& message, const QString& explanation, QObject* sopra,
                    std::function<void()> chiuso) {
    if (g_fineRichiesta) return false;  // the program is ending
    auto* box = new QMessageBox(FinestraDellaCoda(sopra));
    PreparaAvviso(*box, title, message, explanation);
    ApriSenzaAttendere(box, std::move(chiuso));
    return true;
  };
  h.openQuestion = [](const QString& title, const QString& message, const QString& explanation, QObject* sopra,
                      std::function<void(bool)> risposta) {
    if (g_fineRichiesta) return false;  // the program is ending: nothing is done on its behalf
    auto* box = new QMessageBox(FinestraDellaCoda(sopra));
    QPointer<QPushButton> si = PreparaDomanda(*box, title, message, explanation);
    ApriSenzaAttendere(box, [box = QPointer<QMessageBox>(box), si, risposta = std::move(risposta)] {
      risposta(box && si && box->clickedButton() == si);
    });
    return true;
  };
  h.closeDialog = [](const QString& message) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible() && box->text() == message) box->done(QMessageBox::Ok);
    }
  };
  h.updateDialog = [](const QString& message, const QString& explanation) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->text() != message) continue;
      box->setInformativeText(explanation);
      LargaQuantoLaSpiegazione(*box);
    }
  };
  h.dialogOpen = &DialogoSulloSchermo;
  h.dialogOpenOver = &DialogoSulloSchermoSopra;
  h.windowOf = &App::FinestraPropria;
  h.whatIsOpen = &DialogoCheTiene;
  mFunz::SetDialogHandler(std::move(h));
  // The queue of messages looks again as soon as one of the windows hides.
  static QPointer<QObject> vedetta;
  if (!vedetta) {
    vedetta = new FinestreChiuse(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(vedetta);
  }
  AscoltaChiusureBloccate();
}

namespace {

// Qt's own dialogs and the program's that ask something, and every window of
// the program's that blocks the main window (the about window, the download
// window, the statistics windows): what the program opens by itself waits
// for each of them. `tranne`: the window whose own work asks (not kept
// waiting by itself).
const char* const kDialoghi[] = {"QMessageBox",  "QFileDialog",  "QAbstractPrintDialog", "QPageSetupDialog",
                                 "QInputDialog", "QColorDialog", "QFontDialog",          "QErrorMessage",
                                 "wNomeBase",    "wGruppiNumeri"};

// Qt's dialogs and the program's that ask something (not a window of the
// program's that only blocks the others).
bool DialogoDaRispondere(const QWidget* w) {
  for (const char* tipo : kDialoghi)
    if (w->inherits(tipo)) return true;
  return false;
}

// The dialog shown, other than `tranne`, that keeps what the program would
// open waiting: the one on top when it counts, else the first one found.
QWidget* DialogoSulloSchermoTranneQuale(const QWidget* tranne) {
  QWidget* trovato = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w == tranne) continue;
    if (w->isModal() || DialogoDaRispondere(w)) {
      if (w == QApplication::activeModalWidget()) return w;
      if (!trovato) trovato = w;
    }
  }
  return trovato;
}

bool DialogoSulloSchermoTranne(const QWidget* tranne) { return DialogoSulloSchermoTranneQuale(tranne) != nullptr; }

// A dialog as the player reads it after "appena chiudi".
QString NomeDelDialogo(const QWidget* w) {
  if (const auto* box = qobject_cast<const QMessageBox*>(w))
    return box->icon() == QMessageBox::Question ? QStringLiteral("questa domanda") : QStringLiteral("questo messaggio");
  if (w->inherits("wNomeBase")) return QStringLiteral("la richiesta del nome");
  if (w->inherits("wGruppiNumeri")) return QStringLiteral("la finestra dei gruppi di numeri");
  if (w->inherits("QFileDialog")) return QStringLiteral("la finestra di scelta del file");
  if (w->inherits("QAbstractPrintDialog")) return QStringLiteral("la finestra di stampa");
  if (w->inherits("QPageSetupDialog")) return QStringLiteral("la finestra di impostazione della pagina");
  if (w->inherits("wInfo")) return QStringLiteral("la finestra delle informazioni");
  if (w->inherits("wSync")) return QStringLiteral("la finestra di scaricamento delle estrazioni");
  const QString titolo = w->windowTitle().trimmed();
  if (!titolo.isEmpty()) return QStringLiteral("la finestra \"%1\"").arg(titolo);
  return QStringLiteral("la finestra aperta");
}

QString DialogoCheTiene(const QObject* contesto) {
  const auto* widget = qobject_cast<const QWidget*>(contesto);
  const QWidget* w = DialogoSulloSchermoTranneQuale(widget ? widget->window() : nullptr);
  return w ? NomeDelDialogo(w) : QString();
}

}  // namespace

bool DialogoSulloSchermo() { return DialogoSulloSchermoTranne(nullptr); }

bool DialogoSulloSchermoSopra(const QObject* contesto) {
  const auto* widget = qobject_cast<const QWidget*>(contesto);
  return DialogoSulloSchermoTranne(widget ? widget->window() : nullptr);
}

void ChiusuraDalSistema(QWidget* finestra) {
  // Qt drops the request of a window a modal one blocks, without a word: the
  // main window is asked to close all the same, and keeps the request until
  // the dialog is closed (wMain::closeEvent). Any other window is left to
  // Qt: closed under its own dialog, it would go under a caller.
  if (!finestra || !wMain::HasInstance() || finestra != wMain::Instance()) return;
  if (!QApplication::activeModalWidget()) return;  // not blocked: Qt delivers it
  QTimer::singleShot(0, finestra, [f = QPointer<QWidget>(finestra)] {
    if (f) f->close();
  });
}

bool InstallItalianQtTexts() {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  static QPointer<QObject> fileDialogs;
  if (!fileDialogs) {
    fileDialogs = new DialoghiFileItaliani(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(fileDialogs);
  }
  static QPointer<QTranslator> installed;
  if (installed) return true;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                        folder)) {
    Log::Write("App.InstallItalianQtTexts - qtbase_it non trovato in " + folder + ": i testi di Qt restano in inglese");
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  QCoreApplication::installTranslator(new QtItalianGaps(translator));
  installed = translator;
  return true;
}

void IgnoreClosedOutput() {
#ifdef SIGPIPE
  // Qt's warnings, and the debug log when it is sent to the terminal, go to
  // standard error: when whoever read it has gone, the default action of
  // SIGPIPE would end the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

void PreparaApplicazione() {
  if (g_contestoWeb) return;
  // The online-play window's web view shares OpenGL resources through a global
  // context, which Qt WebEngine makes as the application object is created
  // unless one is in place: making it loads the system's OpenGL driver, a
  // third of the start-up, for a window most starts never open. An empty one
  // is put in place now and made when that window first opens. It lives as
  // long as the process. (Qt WebEngine itself comes with the window's module,
  // loaded after the application object: it finds the context in place.)
  g_contestoWeb = new QOpenGLContext;
  qt_gl_set_global_share_context(g_contestoWeb);
  // Widgets with OpenGL (the web view's) share it when the attribute is set;
  // with a context in place the application object makes none of its own.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {

// Under X, the window manager is asked to make `finestra` the active window
// on the player's behalf: the player has just started the program again to
// have this window. With the launcher's startup id of that start, as its
// action at the moment the id names; without one (a start from a terminal),
// as a taskbar asks it. (Qt's own request carries the time of the last event
// the program saw, which a window manager that keeps programs from taking
// the keyboard by themselves may refuse.) The launcher's busy cursor for
// that start, whose process has ended, is then taken away.
void AttivaSottoX(QWidget* finestra, const QByteArray& idAvvio) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !finestra->windowHandle()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  const xcb_screen_t* schermo = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
  if (!schermo) return;
  static const QRegularExpression momento(QStringLiteral("_TIME(\\d+)$"));
  const QRegularExpressionMatch m = momento.match(QString::fromLatin1(idAvvio));
  if (const xcb_atom_t attiva = Atomo(c, "_NET_ACTIVE_WINDOW"); attiva != XCB_NONE) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = static_cast<xcb_window_t>(finestra->winId());
    e.type = attiva;
    e.data.data32[0] = m.hasMatch() ? 1 : 2;
    e.data.data32[1] = m.hasMatch() ? m.captured(1).toUInt() : XCB_CURRENT_TIME;
    xcb_send_event(c, 0, schermo->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
  }
  const xcb_atom_t inizio = Atomo(c, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t seguito = Atomo(c, "_NET_STARTUP_INFO");
  if (!idAvvio.isEmpty() && inizio != XCB_NONE && seguito != XCB_NONE) {
    // The startup notification's "remove", 20 bytes a message.
    const QByteArray testo = "remove: ID=" + idAvvio + '\0';
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 8;
    e.window = schermo->root;
    for (qsizetype da = 0; da < testo.size(); da += sizeof e.data.data8) {
      e.type = da == 0 ? inizio : seguito;
      std::memset(e.data.data8, 0, sizeof e.data.data8);
      const qsizetype pezzo = std::min<qsizetype>(sizeof e.data.data8, testo.size() - da);
      std::memcpy(e.data.data8, testo.constData() + da, static_cast<size_t>(pezzo));
      xcb_send_event(c, 0, schermo->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&e));
    }
  }
  xcb_flush(c);
}

// A later start on this data folder asks for the window: it comes forward,
// with the dialog over it, if any, on top. False when the program is ending
// (its window closed, or asked to end).
bool MostraFinestra(const CopiaUnica::Richiesta& r) {
  if (g_fineRichiesta) return false;
  // Still being made: it shows by itself, in front.
  if (!wMain::HasInstance()) return true;
  wMain* w = wMain::Instance();
  if (!w->isVisible()) return false;
  Log::Write(QStringLiteral("App - finestra portata in primo piano, chiesto da un altro avvio (processo %1)")
                 .arg(r.processo));
  // Under Wayland, the launcher's token of that start lets the window take
  // the keyboard (Qt's next activation uses it).
  if (!r.gettone.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    qputenv("XDG_ACTIVATION_TOKEN", r.gettone);
  w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  w->raise();
  w->activateWindow();
  QWidget* davanti = w;
  if (QWidget* sopra = QApplication::activeModalWidget(); sopra && sopra != w) {
    sopra->raise();
    sopra->activateWindow();
    davanti = sopra;
  }
  AttivaSottoX(davanti, r.idAvvio);
  return true;
}

// How long a start waits for the copy that holds its data folder, which
// said it was closing, to let the folder go.
constexpr int kAttesaChiusuraAltraMs = 30000;

// The start ends here, another copy holding the data folder (or whatever
// holds its lock, and cannot be asked): said, and the program ends once the
// player has read it.
int DiGiaApertoEFinisci(int argc, char** argv, const CopiaUnica& copia) {
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication app(argc, argv);
  LeggiRichiesteDiFine(&app);
  QApplication::setApplicationName(TitoloApp);
  QApplication::setDesktopFileName(BundleIdentifier);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  InstallItalianQtTexts();
  InstallGuiDialogs();
  auto fine = [] { QCoreApplication::quit(); };
  if (copia.Stato() == CopiaUnica::Esito::InUso)
    InUso(copia.Cartella(), copia.FileTenuto(), copia.MotivoSenzaBlocco(), copia.Rimedio(), copia.FuoriVista(), fine);
  else
    DiGiaAperto(copia.Cartella(), copia.AltroProcesso(), fine);
  return app.exec();
}

int Esegui(int argc, char** argv) {
  IgnoreClosedOutput();
  // The debug log goes to its file in the program folder (QUINTORA_LOG
  // sends it to the terminal, or to another file), not to every session's
  // terminal.
  Log::Apri(STARTUP().pathAppData() + QStringLiteral("quintora.log"));
  // So do the messages of Qt and of the libraries that write through it.
  Log::RaccogliMessaggiQt();
  Log::Write(QStringLiteral("App - avvio di %1 %2 (processo %3)")
                 .arg(TitoloApp, QString::fromLatin1(ShortVersion))
                 .arg(static_cast<qint64>(::getpid())));
  AscoltaRichiesteDiFine();
  // One copy of the program per data folder, held before any file of it is
  // read, copied or opened: a later start brings this one's window forward
  // and ends. A request from outside to end ends a wait for another copy at
  // once.
  CopiaUnica copia(STARTUP().pathAppIni());
  copia.InterrompiCon(g_richiestaFine[0]);
  auto interrotto = [] {
    Log::Write(QStringLiteral("App - richiesta di chiusura dall'esterno durante l'attesa dell'altra copia: questo "
                              "avvio finisce"));
    return 0;
  };
  const CopiaUnica::Esito esito = copia.Prendi();
  if (esito == CopiaUnica::Esito::InUso) return DiGiaApertoEFinisci(argc, argv, copia);
  if (esito == CopiaUnica::Esito::AltraCopia) {
    switch (copia.ChiediDiMostrarsi()) {
      case CopiaUnica::Risposta::Mostrata:
        if (copia.AltraVerificata())
          Log::Write(QStringLiteral("App - la copia già aperta sulla cartella dei dati (processo %1) ha mostrato la "
                                    "sua finestra: questo avvio finisce")
                         .arg(copia.AltroProcesso()));
        else
          Log::Write(QStringLiteral("App - il processo %1, che tiene la cartella dei dati, ha risposto di aver "
                                    "mostrato la sua finestra: questo avvio finisce")
                         .arg(copia.AltroProcesso()));
        return 0;
      case CopiaUnica::Risposta::InChiusura:
        Log::Write(QStringLiteral("App - la copia già aperta sulla cartella dei dati si sta chiudendo: attesa"));
        if (copia.AttendiEPrendi(kAttesaChiusuraAltraMs)) break;
        if (copia.Interrotta()) return interrotto();
        return DiGiaApertoEFinisci(argc, argv, copia);
      case CopiaUnica::Risposta::Nessuna:
      case CopiaUnica::Risposta::NonCapisce:
      case CopiaUnica::Risposta::InUso:
        return DiGiaApertoEFinisci(argc, argv, copia);
      case CopiaUnica::Risposta::Interrotta:
        return interrotto();
      case CopiaUnica::Risposta::Libera:
      case CopiaUnica::Risposta::NonUnaCopia:
        break;
    }
  }
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  PreparaApplicazione();
  // The threads the start begins are waited for before Run ends, whichever
  // way it ends (the Open event waits for them itself once it has their
  // answers).
  struct FineLavoriAvvio {
    ~FineLavoriAvvio() { wMain::StopEarlyWork(); }
  } fineLavoriAvvio;
  // The archive's check and the archive page's reading begin on threads of
  // their own before anything else, on the working archive an earlier start
  // left (none on a first start); Event_Open finds them under way.
  wMain::StartArchiveCheck(STARTUP().pathAppIni());
  QApplication app(argc, argv);
  LeggiRichiesteDiFine(&app);
  const bool ascolta = copia.Ascolta(&app, &MostraFinestra);
  QApplication::setApplicationName(TitoloApp);
  QApplication::setApplicationVersion(ShortVersion);
  QApplication::setOrganizationDomain("quintora.it");
  QApplication::setDesktopFileName(BundleIdentifier);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  InstallItalianQtTexts();
  InstallGuiDialogs();
  MainMenuBar::Instance();

  Event_Open();
  // The default window is the one Event_Open made: no second main window.
  wMain* window = wMain::Instance();
  // A lock file that could not be used, and a socket's name that another
  // program holds, are said with the start's messages.
  if (copia.Stato() == CopiaUnica::Esito::SenzaBlocco || copia.SoloConLaCartella())
    window->DiAllAvvio({SenzaBlocco(copia.FileBlocco(), copia.MotivoSenzaBlocco(), copia.Rimedio(), ascolta,
                                    copia.PerLaCartella(), copia.CanaleAltrui(), copia.SoloConLaCartella())});
  else if (!copia.CanaleAltrui().isEmpty())
    window->DiAllAvvio({CanaleDiAltri(copia.Cartella(), copia.CanaleAltrui())});
  int rc = 0;
  if (g_fineRichiesta) {
    window->close();  // asked to end while the window was being opened
  } else {
    rc = app.exec();
  }
  // The closed window goes now, with its pages: their workers are stopped and
  // waited for while everything they use is still there.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Event_Close();
  return rc;
}

}  // namespace

int Run(int argc, char** argv) {
  Startup().start();
  const int rc = Esegui(argc, argv);
  // A thread the end did not wait for (SQLite rolling back a large journal
  // left by a write that did not end, which nothing interrupts) may still
  // use what the program's objects hold: the program ends without
  // destroying them. The file keeps its journal until the next start.
  if (avvio::LavoriLasciati()) {
    Log::Write(QStringLiteral("App - fine del programma senza attendere un controllo del file ancora in corso"));
    std::_Exit(rc);
  }
  return rc;
}

}  // namespace App
