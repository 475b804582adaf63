#pragma once
// Pages of the web opened in the user's browser (the guides of the product
// site, its review page, the download page of a new version).

#include <QString>

namespace App {

// Asks the desktop to open `indirizzo` in the default web browser. When no
// browser can be started (none installed, none found), the user is told so
// in a message titled `titolo` that gives the address to open by hand, and
// the log says it too; false then.
bool ApriPaginaWeb(const QString& indirizzo, const QString& titolo);

}  // namespace App
