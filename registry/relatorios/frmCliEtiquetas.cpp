#include "frmCliEtiquetas.h"

frmCliEtiquetas::frmCliEtiquetas(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCliEtiquetas"));
    setWindowTitle(QStringLiteral("Etiquetas"));
}

frmCliEtiquetas::~frmCliEtiquetas() = default;
