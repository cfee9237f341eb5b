#pragma once
// An image of a panel that shows the panel's pointer and reports a left click.
// Greying replaces its picture by the disabled variant of the same icon.

#include <QObject>
#include <QPixmap>

class QLabel;

class IconePainel : public QObject
{
    Q_OBJECT
public:
    // Gives `imagem` its picture and pointer; the object lives as the image's child.
    IconePainel(QLabel* imagem, const QPixmap& figura);

    // The icon of an image prepared above, or nullptr.
    static IconePainel* De(const QLabel* imagem);

    void Acinzentar();
    bool Acinzentado() const { return m_acinzentado; }
    // The download mark, the tag text "Down" on the image.
    void MarcarDownload();
    bool MarcadoDownload() const;

signals:
    void clicado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLabel* m_imagem;
    QPixmap m_figura;
    bool m_acinzentado = false;
    bool m_pressionado = false;
};

// The panel's own mouse pointer over its icons.
QCursor PonteiroPainel();
