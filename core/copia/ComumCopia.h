#pragma once
// Internal to the backup and the restore (core/copia only): what both sides use, the
// new file renamed over its target once on disk, the names shown, the server's errors
// as the user is told them.

#include "AreaPrivada.h"
#include "TravaInstalacao.h"
#include "modCopiaSeguranca.h"
#include "modDados.h"
#include "modMensagens.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Copia
{

inline const QString ArquivoClientes = QStringLiteral("dbClientes.mdb");
// The folder the last backup or restore was chosen in, remembered by this name.
inline const QString UsoPastaCopia = QStringLiteral("Copia");

// A path chosen in a dialog always names a folder; a bare name does not.
bool temDiretorio(const QString& caminho);

QByteArray nativo(const QString& caminho);

// Earlier versions worked in "Backup" and "Restore" of the program directory (or of
// the user's cache) under a lock file; what a killed run left there goes once that
// run is gone.
void removerAreasAntigas();

// What the user is told when the server's rows could not be read or written: the
// server's own message when it cannot be reached, the busy one when it stays locked.
std::optional<QString> mensagemServidor(const ErroBanco& e);

// A new file written in the run's private area and renamed over its target once whole
// and on disk, so that a crash leaves the old file or the new one. The rename replaces
// a link at the target name instead of writing through it.
class ArquivoNovo
{
public:
    ArquivoNovo() = default;
    ~ArquivoNovo() { Descartar(); }
    ArquivoNovo(const ArquivoNovo&) = delete;
    ArquivoNovo& operator=(const ArquivoNovo&) = delete;

    bool Criar(const AreaPrivada& area, mode_t modo = 0600)
    {
        QString caminho;
        m_fd = area.CriarArquivo(QStringLiteral("arquivo"), caminho);
        if (m_fd < 0)
            return false;
        m_caminho = nativo(caminho);
        return modo == 0600 || ::fchmod(m_fd, modo) == 0;
    }
    bool Escrever(const char* dados, qint64 n)
    {
        while (n > 0) {
            const ssize_t r = ::write(m_fd, dados, size_t(n));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            dados += r;
            n -= r;
        }
        return true;
    }
    // The data reach the disk before the rename makes them the file.
    bool Fechar()
    {
        if (m_fd < 0)
            return !m_caminho.isEmpty();
        const bool ok = ::fsync(m_fd) == 0;
        const bool fechou = ::close(m_fd) == 0;
        m_fd = -1;
        return ok && fechou;
    }
    // The file's group, where this user may give it.
    void DefinirGrupo(gid_t grupo)
    {
        if (m_fd >= 0) {
            [[maybe_unused]] const int r = ::fchown(m_fd, uid_t(-1), grupo);
        }
    }
    // Mode and group of a database about to land in `diretorio`.
    bool AjustarBanco(const QString& diretorio, const struct stat* antigo)
    {
        const int fd =
            m_fd >= 0 ? m_fd : ::open(m_caminho.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        AjustarArquivoBanco(fd, diretorio, antigo);
        if (fd != m_fd)
            ::close(fd);
        return true;
    }
    bool Substituir(const QString& destino)
    {
        if (!Fechar() || ::rename(m_caminho.constData(), nativo(destino).constData()) != 0)
            return false;
        m_caminho.clear();
        return true;
    }
    const QByteArray& Caminho() const { return m_caminho; }
    void Descartar()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_caminho.isEmpty())
            ::unlink(m_caminho.constData());
        m_caminho.clear();
    }

private:
    int m_fd = -1;
    QByteArray m_caminho;
};

QStringList arquivosDoDiretorio(const QString& diretorio);

// A name read from a file is shown without its control characters.
QString exibivel(QString nome);

// The wait a run may spend on other programs' locks, in milliseconds.
int esperaTravaMs(const OpcoesCopia& opcoes);

// Takes the installation's lock for a run of `tipo`; false, the user told that
// another run is going on, when another process holds it.
bool travarInstalacao(TravaInstalacao& trava, TravaInstalacao::Tipo tipo, Ocupado& ampulheta);

// An error message is shown with the normal pointer.
ResultadoCopia falhar(Ocupado& ampulheta, const QString& mensagem);

} // namespace Copia
