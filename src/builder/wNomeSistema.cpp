/*
 * Builds the naming dialog by handing wNomeBase its three captions and the parent.
 */
#include "wNomeSistema.h"

wNomeSistema::wNomeSistema(QWidget* parent)
    : wNomeBase(QStringLiteral("Nome sistema"), QStringLiteral("Nome Sistema"), QStringLiteral("Nome sistema"), parent) {
  setObjectName("wNomeSistema");
}

wNomeSistema::~wNomeSistema() = default;
