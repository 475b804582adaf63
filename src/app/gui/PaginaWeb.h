#pragma once
// Pages of the web opened in the user's browser (the guides of the product
// site, its review page, the download page of a new version).

#include <QString>
#include <QUrl>
#include <functional>

namespace App {

// Asks the desktop to open `indirizzo` in the default web browser and
// returns at once: the address goes to the desktop's opener (xdg-open, else
// the browser that $DEFAULT_BROWSER or $BROWSER names, else a browser
// found by its usual name), started apart from the program in a session of
// its own, with nothing of what it writes reaching the terminal; the window
// never waits for it. When there is no opener to hand it to, or the opener
// ends in failure (no browser behind it), the user is told so in a message
// titled `titolo` that gives the address to open by hand, and the log says
// it too. False when no opener was found (the message is shown by then).
bool ApriPaginaWeb(const QString& indirizzo, const QString& titolo);

// Where the addresses go in place of the desktop's opener while it is set
// (tests keep them this way); an empty one gives the opener back. Returns
// the previous one.
using Browser = std::function<void(const QUrl&)>;
Browser SetBrowser(Browser browser);

}  // namespace App
