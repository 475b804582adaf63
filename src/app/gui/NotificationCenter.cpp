/*
 * Sends desktop notifications over D-Bus and reports what becomes of them to a delegate. A
 * delivery first asks the delegate, then connects to the bus if needed, sends the message and
 * keeps the notification in pending_ under the id the server returns. That id links later signals
 * to it: an invoked action hands a copy to the delegate, and a closing drops the entry. A separate
 * class logs the Windows events and opens the download page on activation.
 */
#include "NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

#include "App.h"
#include "Log.h"
#include "PaginaWeb.h"

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

void OpenDownloadPage() { App::ApriPaginaWeb(App::DownloadPageUrl(), QStringLiteral("Nuova versione disponibile")); }
}  // namespace

// Without a delegate the event is dropped. The pointer is not owned, so the delegate must outlive
// its use here or be reset with setDelegate.
void NotificationCenter::NotifyDelivered(const UserNotification& n) {
  if (delegate_) delegate_->didDeliverNotification(this, n);
}

void NotificationCenter::NotifyActivated(const UserNotification& n) {
  if (delegate_) delegate_->didActivateNotification(this, n);
}

// With no delegate set, every notification is shown.
bool NotificationCenter::AskShouldPresent(const UserNotification& n) {
  return delegate_ ? delegate_->shouldPresentNotification(this, n) : true;
}

void MyNSUserNotificationCenterDelegateMBS::didActivateNotification(NotificationCenter*,
                                                                    const UserNotification& notification) {
  // Type 1 is a click on the body; any other activation does nothing here.
  if (notification.activationType == 1) OpenDownloadPage();
}

void MyNSUserNotificationCenterDelegateMBS::didDeliverNotification(NotificationCenter*, const UserNotification&) {}

bool MyNSUserNotificationCenterDelegateMBS::shouldPresentNotification(NotificationCenter*, const UserNotification&) {
  return true;
}

// The session bus is reached when the first notification is delivered, not
// as the program starts: connecting loads the D-Bus library and starts its
// thread, which most starts never need.
FreedesktopNotificationCenter::FreedesktopNotificationCenter(QObject* parent) : NotificationCenter(parent) {}

bool FreedesktopNotificationCenter::Connect() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // Connecting the slots twice would make them run twice for each signal. With no bus the flag
  // stays false, so a later delivery tries again.
  if (!listening_) {
    // Before the first notification goes out, so that no click on it is missed.
    bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(onNotificationClosed(uint, uint)));
    listening_ = true;
  }
  return true;
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() = default;

void FreedesktopNotificationCenter::deliverNotification(const UserNotification& notification) {
  // The desktop shows notifications whether or not the program is in front;
  // the delegate is asked all the same, as the interface promises.
  if (!AskShouldPresent(notification)) return;
  if (!Connect()) {
    Log::Write("FreedesktopNotificationCenter.deliverNotification - no session bus");
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  QString body = notification.subTitle;
  // The line break goes only between two non-empty parts: "A" and "B" give "A\nB", while "B" alone
  // gets no empty first line.
  if (!notification.informativeText.isEmpty()) {
    if (!body.isEmpty()) body += "\n";
    body += notification.informativeText;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  // "default" is the action a click on the body invokes.
  const QStringList actions{"default", "Apri"};
  // The order and exact types must match the Notify signature, hence the casts. The 0 asks for a
  // new notification instead of replacing one, and -1 leaves the display time to the server.
  call << QStringLiteral("Quintora") << uint(0) << QStringLiteral("quintora") << notification.Title << body
       << actions << QVariantMap() << int(-1);
  // Blocks the caller for up to 3 seconds, because the id in the reply is needed below.
  QDBusReply<uint> reply = bus.call(call, QDBus::Block, 3000);
  if (!reply.isValid()) {
    Log::Write("FreedesktopNotificationCenter.deliverNotification - " + reply.error().message());
    return;
  }
  // The blocking call runs no event loop, so a click signal for this id is handled only after the
  // entry is in place.
  pending_.insert(reply.value(), notification);
  NotifyDelivered(notification);
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString& actionKey) {
  auto it = pending_.find(id);
  // The server may also signal actions on other programs' notifications; their ids are not in
  // pending_.
  if (it == pending_.end()) return;
  // A copy, so the stored entry keeps its type of 0 and the delegate's argument stays valid even
  // if the entry is removed meanwhile.
  UserNotification n = it.value();
  n.activationType = actionKey == "default" ? 1 : 2;
  NotifyActivated(n);
}

// An action signal that arrives after this finds no entry and is ignored.
void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint) { pending_.remove(id); }

void WinUserNotificationCenter::Activated(const UserNotification&) {
  Log::Write("WinUserNotificationCenter.Activated - Activated.");
  OpenDownloadPage();
}

void WinUserNotificationCenter::Dismissed(const UserNotification&, qint64 reason) {
  QString text;
  switch (reason) {
    case 0: text = "User Cancelled"; break;
    case 1: text = "Application Hidden"; break;
    case 2: text = "Time Out"; break;
    // Unlisted reasons are logged as their number: 7 gives "r: 7".
    default: text = QString::number(reason); break;
  }
  Log::Write("WinUserNotificationCenter.Dismissed - r: " + text);
}

void WinUserNotificationCenter::Failed(const UserNotification&, qint64 errorCode) {
  Log::Write("WinUserNotificationCenter.Failed - ErrorCode: " + QString::number(errorCode));
}
