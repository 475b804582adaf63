#pragma once
// A display of its own under X (Debian's Xvfb) for the tests that drive a
// window as a player or a window manager does: the windows shown on it, a
// click of the mouse (through the XTEST extension, as a real mouse's), and
// the window manager's request to close a window.

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

namespace guitest {

namespace x {

// Turns the event loop until `fatto` or `ms` (the tests' and the benches'
// own waits alike).
inline bool Attendi(const std::function<bool()>& fatto, int ms) {
  QElapsedTimer t;
  t.start();
  while (!fatto()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

inline xcb_atom_t Atomo(xcb_connection_t* c, const char* nome) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

// Runs `fai` on a connection to `display` (the one of DISPLAY when empty);
// false when there is none.
inline bool Con(const QString& display, const std::function<void(xcb_connection_t*, xcb_screen_t*)>& fai) {
  const QByteArray nome = display.toLatin1();
  xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : nome.constData(), nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  fai(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data);
  xcb_disconnect(c);
  return true;
}

}  // namespace x

// The window manager's request to close `finestra` (its close button,
// Alt+F4), sent as it sends it: a WM_DELETE_WINDOW client message, on
// `display` (DISPLAY's when empty).
inline bool ChiediChiusuraComeIlGestore(quint32 finestra, const QString& display = {}) {
  bool inviato = false;
  x::Con(display, [&](xcb_connection_t* c, xcb_screen_t*) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = finestra;
    e.type = x::Atomo(c, "WM_PROTOCOLS");
    e.data.data32[0] = x::Atomo(c, "WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    // Waited for: the server has taken it before the connection goes.
    xcb_generic_error_t* errore = xcb_request_check(
        c, xcb_send_event_checked(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e)));
    inviato = errore == nullptr && e.type != XCB_NONE;
    std::free(errore);
  });
  return inviato;
}

class SchermoX {
 public:
  // Starts Xvfb, which tells the number of its display; Pronto() says
  // whether it did.
  SchermoX() {
    x_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                      QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!x_.waitForStarted(10000)) return;
    QByteArray numero;
    if (x::Attendi(
            [&] {
              numero += x_.readAllStandardOutput();
              return numero.contains('\n') || x_.state() == QProcess::NotRunning;
            },
            20000) &&
        numero.contains('\n'))
      display_ = QStringLiteral(":") + QString::fromLatin1(numero.trimmed());
  }
  ~SchermoX() {
    x_.terminate();
    if (!x_.waitForFinished(5000)) x_.kill();
  }
  SchermoX(const SchermoX&) = delete;
  SchermoX& operator=(const SchermoX&) = delete;

  bool Pronto() const { return !display_.isEmpty(); }
  QString Errore() const { return QStringLiteral("Xvfb (Debian's xvfb) is needed: ") + x_.errorString(); }
  // The value of DISPLAY for the programs shown on it.
  QString Display() const { return display_; }

  struct Finestra {
    quint32 id = 0;
    QRect geometria;  // on the screen
    QString titolo;
  };
  // The windows shown on the screen (with no window manager, the programs'
  // top-level windows).
  QList<Finestra> Finestre() const {
    QList<Finestra> out;
    x::Con(display_, [&](xcb_connection_t* c, xcb_screen_t* s) {
      const xcb_atom_t nome = x::Atomo(c, "_NET_WM_NAME");
      xcb_query_tree_reply_t* albero = xcb_query_tree_reply(c, xcb_query_tree(c, s->root), nullptr);
      if (!albero) return;
      const xcb_window_t* figli = xcb_query_tree_children(albero);
      for (int i = 0; i < xcb_query_tree_children_length(albero); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, figli[i]), nullptr);
        const bool mostrata = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (!mostrata) continue;
        Finestra f;
        f.id = figli[i];
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, figli[i]), nullptr)) {
          f.geometria = QRect(g->x, g->y, g->width, g->height);
          std::free(g);
        }
        if (xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, figli[i], nome, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr)) {
          f.titolo = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(p)),
                                       xcb_get_property_value_length(p));
          std::free(p);
        }
        out << f;
      }
      std::free(albero);
    });
    return out;
  }
  // The first window shown whose title starts with `titolo`, waited for at
  // most `ms`.
  std::optional<Finestra> Attendi(const QString& titolo, int ms = 30000) const {
    std::optional<Finestra> trovata;
    x::Attendi(
        [&] {
          for (const Finestra& f : Finestre())
            if (f.titolo.startsWith(titolo)) trovata = f;
          return trovata.has_value();
        },
        ms);
    return trovata;
  }
  // True once no window shown has a title that starts with `titolo`, waited
  // for at most `ms`.
  bool AttendiChiusa(const QString& titolo, int ms = 30000) const {
    return x::Attendi(
        [&] {
          for (const Finestra& f : Finestre())
            if (f.titolo.startsWith(titolo)) return false;
          return true;
        },
        ms);
  }

  // What the screen shows (null when it cannot be read).
  QImage Cattura() const {
    QImage out;
    x::Con(display_, [&](xcb_connection_t* c, xcb_screen_t* s) {
      const int w = s->width_in_pixels, h = s->height_in_pixels;
      xcb_get_image_reply_t* r = xcb_get_image_reply(
          c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, 0, static_cast<uint16_t>(w),
                           static_cast<uint16_t>(h), ~0u),
          nullptr);
      if (!r) return;
      // 24 bits in 32 a pixel, as the screen of Xvfb started here has them.
      if (xcb_get_image_data_length(r) == w * h * 4)
        out = QImage(xcb_get_image_data(r), w, h, w * 4, QImage::Format_RGB32).copy();
      std::free(r);
    });
    return out;
  }

  // A click of the left button at `punto` of the screen, as the mouse gives
  // it: the pointer moves there, the button goes down and up.
  bool Clicca(QPoint punto) const {
    bool fatto = true;
    const bool connesso = x::Con(display_, [&](xcb_connection_t* c, xcb_screen_t* s) {
      static xcb_extension_t xtest{"XTEST", 0};
      // XTEST's FakeInput request: what a device would have sent.
      struct {
        uint8_t maggiore, minore;  // filled in by libxcb
        uint16_t lunghezza;
        uint8_t tipo, dettaglio;
        uint8_t pad0[2];
        uint32_t tempo;
        uint32_t radice;
        uint8_t pad1[8];
        int16_t x, y;
        uint8_t pad2[7];
        uint8_t dispositivo;
      } r{};
      static_assert(sizeof r == 36);
      auto manda = [&](uint8_t tipo, uint8_t dettaglio) {
        r.tipo = tipo;
        r.dettaglio = dettaglio;
        r.radice = s->root;
        r.x = static_cast<int16_t>(punto.x());
        r.y = static_cast<int16_t>(punto.y());
        iovec parti[3]{};
        parti[2].iov_base = &r;
        parti[2].iov_len = sizeof r;
        xcb_protocol_request_t richiesta{1, &xtest, 2 /* FakeInput */, 1};
        const xcb_void_cookie_t k{xcb_send_request(c, XCB_REQUEST_CHECKED, parti + 2, &richiesta)};
        xcb_generic_error_t* errore = xcb_request_check(c, k);
        if (errore) fatto = false;
        std::free(errore);
      };
      manda(XCB_MOTION_NOTIFY, 0);
      manda(XCB_BUTTON_PRESS, 1);
      manda(XCB_BUTTON_RELEASE, 1);
    });
    return connesso && fatto;
  }

 private:
  QProcess x_;
  QString display_;
};

}  // namespace guitest
