/*
 * Builds the algorithm naming dialog, handing wNomeBase the same caption for its three texts.
 */
#include "wNomeAlgoritmo.h"

wNomeAlgoritmo::wNomeAlgoritmo(QWidget* parent)
    : wNomeBase(QStringLiteral("Nome algoritmo"), QStringLiteral("Nome algoritmo"), QStringLiteral("Nome algoritmo"),
                parent) {
  setObjectName("wNomeAlgoritmo");
}

wNomeAlgoritmo::~wNomeAlgoritmo() = default;
