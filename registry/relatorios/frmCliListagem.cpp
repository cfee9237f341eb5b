#include "frmCliListagem.h"

frmCliListagem::frmCliListagem(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCliListagem"));
    setWindowTitle(QStringLiteral("Listagem"));
}

frmCliListagem::~frmCliListagem() = default;
