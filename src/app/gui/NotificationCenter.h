#pragma once
// Desktop notifications: a small centre interface, its delegate, and the
// freedesktop implementation over D-Bus.

#include <QHash>
#include <QObject>
#include <QString>

class QDBusInterface;
class QListWidget;

// One notification, as posted and as handed back to the delegate.
struct UserNotification {
  QString Title;
  QString subTitle;
  QString informativeText;
  // How the user activated it: 0 none, 1 a click on the body, 2 the action button.
  int activationType = 0;
};

class NotificationCenter;

class NotificationCenterDelegate {
 public:
  virtual ~NotificationCenterDelegate() = default;
  virtual void didActivateNotification(NotificationCenter* center, const UserNotification& notification) = 0;
  virtual void didDeliverNotification(NotificationCenter* center, const UserNotification& notification) = 0;
  virtual bool shouldPresentNotification(NotificationCenter* center, const UserNotification& notification) = 0;
};

class NotificationCenter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~NotificationCenter() override = default;

  void setDelegate(NotificationCenterDelegate* delegate) { delegate_ = delegate; }
  NotificationCenterDelegate* delegate() const { return delegate_; }

  virtual void deliverNotification(const UserNotification& notification) = 0;

 protected:
  // For implementations: report the events to the delegate.
  void NotifyDelivered(const UserNotification& n);
  void NotifyActivated(const UserNotification& n);
  bool AskShouldPresent(const UserNotification& n);

 private:
  NotificationCenterDelegate* delegate_ = nullptr;
};

// The program's delegate: a click on the body of a new-version notice opens
// the product site's download page in the browser.
class MyNSUserNotificationCenterDelegateMBS : public NotificationCenterDelegate {
 public:
  void didActivateNotification(NotificationCenter* center, const UserNotification& notification) override;
  void didDeliverNotification(NotificationCenter* center, const UserNotification& notification) override;
  bool shouldPresentNotification(NotificationCenter* center, const UserNotification& notification) override;
};

// freedesktop.org notifications (org.freedesktop.Notifications on the session bus).
class FreedesktopNotificationCenter : public NotificationCenter {
  Q_OBJECT
 public:
  explicit FreedesktopNotificationCenter(QObject* parent = nullptr);
  ~FreedesktopNotificationCenter() override;

  void deliverNotification(const UserNotification& notification) override;

 private slots:
  void onActionInvoked(uint id, const QString& actionKey);
  void onNotificationClosed(uint id, uint reason);

 private:
  // The session bus, its signals listened to from the first call; false
  // when there is no bus.
  bool Connect();

  QHash<uint, UserNotification> pending_;
  bool listening_ = false;
};

// Toast notifications of the Windows build: only their logging is kept.
class WinUserNotificationCenter {
 public:
  void Activated(const UserNotification& notification);
  void Dismissed(const UserNotification& notification, qint64 reason);
  void Failed(const UserNotification& notification, qint64 errorCode);

  QListWidget* list = nullptr;  // kept for the Windows form; nothing sets it
};
