#!/usr/bin/env bash
# The suite as installed: "cmake --install" into a temporary prefix gives the layout
# of the menu entry; the launcher, started by a new user with a program directory that
# nobody may write, gives that user a database directory of their own and reaches the
# panel, and keeps a directory the user chose later; the Debian package carries the
# same files, norvelta.ini as a conffile and its dependencies.
# Arguments: cmake, cpack, build directory.
set -euo pipefail
CMAKE=$1
CPACK=$2
BUILD=$3

for p in Xvfb xdotool desktop-file-validate dpkg-deb; do
  command -v "$p" >/dev/null || { echo "SKIP: $p ausente"; exit 77; }
done

T=$(mktemp -d)
XVFB=""
BARRAMENTO=""
PAINEIS=()
limpar() {
  for p in "${PAINEIS[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  if [ -n "$XVFB" ]; then kill "$XVFB" 2>/dev/null || true; fi
  if [ -n "$BARRAMENTO" ]; then kill "$BARRAMENTO" 2>/dev/null || true; fi
  chmod -R u+w "$T" 2>/dev/null || true
  rm -rf "$T"
}
trap limpar EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }

P=$T/prefixo
"$CMAKE" --install "$BUILD" --prefix "$P" >/dev/null
# Every norvelta.ini that the build and the install wrote holds a database password:
# readable by owner and group at most (0640).
legiveis_demais() { find "$@" -name norvelta.ini ! -type l -perm /0137 2>/dev/null; }
[ -f "$BUILD/bin/norvelta.ini" ] || falha "a compilação não escreveu bin/norvelta.ini"
[ -z "$(legiveis_demais "$BUILD" "$P")" ] || falha "norvelta.ini aberto demais: $(legiveis_demais "$BUILD" "$P")"

# --- the installed layout ---
for f in lib/norvelta/Norvelta lib/norvelta/Painel lib/norvelta/Clientes \
         lib/norvelta/Seguranca lib/norvelta/norvelta-admin bin/norvelta bin/norvelta-admin; do
  [ -x "$P/$f" ] || falha "$f não instalado"
done
[ -f "$P/lib/norvelta/logotipo.gif" ] || falha "logotipo.gif não instalado"
[ "$(stat -c %a "$P/lib/norvelta/norvelta.ini")" = 640 ] || falha "norvelta.ini legível por todos"
FABRICA=$(grep '^SenhaBanco=' "$(dirname "$0")/../../norvelta.ini")
INSTALADA=$(grep '^SenhaBanco=' "$P/lib/norvelta/norvelta.ini")
[ -n "$INSTALADA" ] && [ "$INSTALADA" != "$FABRICA" ] || falha "a instalação ficou com a senha de fábrica"
[ "$(readlink -f "$P/bin/norvelta-admin")" = "$P/lib/norvelta/norvelta-admin" ] ||
  falha "bin/norvelta-admin não leva ao programa"
ENTRADA=$P/share/applications/norvelta.desktop
desktop-file-validate "$ENTRADA" || falha "entrada de menu inválida"
grep -qx 'Exec=norvelta' "$ENTRADA" || falha "a entrada não inicia o norvelta"
grep -qx 'Icon=norvelta' "$ENTRADA" || falha "a entrada não tem o ícone"
grep -qx 'StartupWMClass=Norvelta' "$ENTRADA" || falha "a entrada não diz a classe das janelas"
for n in 16 24 32 48 64 128 256; do
  [ -f "$P/share/icons/hicolor/${n}x${n}/apps/norvelta.png" ] || falha "ícone ${n}x${n}"
done

# As a package installs it: nobody writes the program directory.
chmod -R a-w "$P/lib/norvelta" "$P/bin"
listagem() { (cd "$P" && find . -printf '%p %s %m\n' | sort); }
ANTES=$(listagem)

# --- a display of our own ---
# Xvfb picks a free display number itself and writes it on a descriptor, so two tests
# starting at once never share one. -noreset: a server that resets when its last client
# leaves refuses the panel connecting just as the login ends.
D=""
exec 3>"$T/tela"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
exec 3>&-
for _ in $(seq 100); do
  n=$(head -n1 "$T/tela" 2>/dev/null || true)
  if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then D=":$n"; break; fi
  kill -0 "$XVFB" 2>/dev/null || break
  sleep 0.1
done
[ -n "$D" ] || falha "nenhuma tela virtual pôde ser iniciada"

U=$T/usuario
mkdir -p "$U" "$T/execucao"
chmod 700 "$T/execucao"
# The session bus of that user's desktop, where a desktop keeps it. Without a bus,
# libdbus on a machine with dbus-x11 would start one through the X server at each
# program start, seconds each, left running after the test.
BUS="unix:path=$T/execucao/bus"
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --nofork --nopidfile --address="$BUS" --print-address=4 \
    4>"$T/barramento" >/dev/null 2>&1 &
  BARRAMENTO=$!
  for _ in $(seq 100); do
    [ -s "$T/barramento" ] && break
    kill -0 "$BARRAMENTO" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$T/barramento" ] && BUS=$(head -n1 "$T/barramento")
fi
# A new user's session: nothing of the build's environment but, in a sanitizer
# build, the sanitizers' options.
SANITIZADORES=()
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  if [ -n "${!v:-}" ]; then SANITIZADORES+=("$v=${!v}"); fi
done
como_usuario() {
  env -i PATH=/usr/bin:/bin HOME="$U" DISPLAY="$D" LANG=pt_BR.UTF-8 \
    XDG_RUNTIME_DIR="$T/execucao" DBUS_SESSION_BUS_ADDRESS="$BUS" QT_QPA_PLATFORM=xcb \
    "${SANITIZADORES[@]}" "$@"
}
painel_aberto() {
  local j=""
  for _ in $(seq 150); do
    j=$(DISPLAY="$D" xdotool search --onlyvisible --name '^ Painel > Norvelta' 2>/dev/null | head -1 || true)
    [ -n "$j" ] && break
    sleep 0.2
  done
  [ -n "$j" ] || falha "a janela do Painel não apareceu"
  # Grouped with the menu entry: the class (and instance) its StartupWMClass names.
  local classe instancia
  classe=$(DISPLAY="$D" xdotool search --onlyvisible --class '^Norvelta$' 2>/dev/null || true)
  instancia=$(DISPLAY="$D" xdotool search --onlyvisible --classname '^Norvelta$' 2>/dev/null || true)
  grep -qx "$j" <<<"$classe" && grep -qx "$j" <<<"$instancia" ||
    falha "a janela do Painel não tem a classe Norvelta da entrada de menu"
  local pid
  pid=$(DISPLAY="$D" xdotool getwindowpid "$j")
  PAINEIS+=("$pid")
  kill "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

# First start: the user gets a database directory in their data folder.
como_usuario "$P/bin/norvelta" || falha "o programa de entrada falhou"
painel_aberto
DADOS=$U/.local/share/Norvelta/dados
[ -f "$DADOS/config.nv" ] && [ -f "$DADOS/dbClientes.mdb" ] || falha "sem diretório de dados"
[ "$(como_usuario "$P/bin/norvelta-admin" base-atual)" = "$DADOS" ] || falha "configuração do usuário"

# A directory chosen later is kept by the next start.
OUTRA=$T/outra
como_usuario "$P/bin/norvelta-admin" criar-base "$OUTRA" >/dev/null
como_usuario "$P/bin/norvelta-admin" usar-base "$OUTRA" >/dev/null
como_usuario "$P/bin/norvelta" || falha "o programa de entrada falhou"
painel_aberto
[ "$(como_usuario "$P/bin/norvelta-admin" base-atual)" = "$OUTRA" ] ||
  falha "o início desfez a escolha do usuário"

[ "$(listagem)" = "$ANTES" ] || falha "algo foi gravado no diretório dos programas"

# --- the Debian package ---
"$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$T/pacote" >/dev/null
DEB=$(ls "$T"/pacote/norvelta_*_amd64.deb)
[ -z "$(legiveis_demais "$BUILD" "$T/pacote")" ] ||
  falha "norvelta.ini do pacote aberto demais: $(legiveis_demais "$BUILD" "$T/pacote")"
DEPENDE=$(dpkg-deb -f "$DEB" Depends)
# The libraries' packages are this release's own (libsqlcipher0 on Debian 12,
# libsqlcipher1 on 13): whichever package holds the library the programs were linked with.
pacote_da_biblioteca() {
  local caminho real
  caminho=$(ldd "$BUILD/bin/Clientes" | awk -v b="$1" '$1 ~ "^"b && !c {c = $3} END {print c}')
  [ -n "$caminho" ] || falha "Clientes não usa $1"
  real=$(realpath "$caminho")
  # A library of Debian 12 may be registered under /lib rather than /usr/lib.
  { dpkg -S "$real" 2>/dev/null || dpkg -S "${real#/usr}" 2>/dev/null; } |
    sed -n 1p | cut -d: -f1
}
ESPERADOS=(fonts-dejavu-core fonts-dejavu-extra qt6-translations-l10n)
for b in libQt6Widgets.so libQt6PrintSupport.so libsqlcipher.so libsodium.so; do
  d=$(pacote_da_biblioteca "$b")
  [ -n "$d" ] || falha "nenhum pacote tem $b"
  ESPERADOS+=("$d")
done
# The import and export libraries are loaded by name on first use: no installed
# program needs them at its start, so the package names their packages itself.
for b in libxlsxwriter libzip libmdb; do
  for f in Clientes norvelta-admin; do
    # Whole outputs into grep and awk (no -q, no early exit): under pipefail a writer cut
    # off by SIGPIPE would fail the line at random.
    ! readelf -d "$P/lib/norvelta/$f" | grep "NEEDED.*\[$b\.so" >/dev/null ||
      falha "$f ainda carrega $b no início"
  done
  caminho=$(/sbin/ldconfig -p | awk -v b="$b" '$1 ~ "^"b"\\.so\\." && !c {c = $NF} END {print c}')
  [ -n "$caminho" ] || falha "$b não está instalada nesta máquina"
  real=$(realpath "$caminho")
  d=$({ dpkg -S "$real" 2>/dev/null || dpkg -S "${real#/usr}" 2>/dev/null; } | sed -n 1p | cut -d: -f1)
  [ -n "$d" ] || falha "nenhum pacote tem $real"
  ESPERADOS+=("$d")
done
for d in "${ESPERADOS[@]}"; do
  grep -Eq "(^|, )$d( |,|$)" <<<"$DEPENDE" || falha "o pacote não depende de $d: $DEPENDE"
done
grep -q libpq5 <<<"$(dpkg-deb -f "$DEB" Recommends)" ||
  falha "o pacote não recomenda libpq5, que o modo servidor carrega"
CONTEUDO=$(dpkg-deb -c "$DEB")
grep -Eq '^-rw-r----- root/root .* \./etc/norvelta/norvelta.ini$' <<<"$CONTEUDO" ||
  falha "norvelta.ini do pacote"
grep -q '\./usr/lib/norvelta/norvelta.ini -> /etc/norvelta/norvelta.ini' <<<"$CONTEUDO" ||
  falha "norvelta.ini não está ao lado dos programas"
for f in usr/bin/norvelta usr/lib/norvelta/Norvelta usr/share/applications/norvelta.desktop \
         usr/share/icons/hicolor/48x48/apps/norvelta.png; do
  grep -q "\./$f" <<<"$CONTEUDO" || falha "$f fora do pacote"
done
mkdir "$T/controle"
dpkg-deb -e "$DEB" "$T/controle"
grep -qx /etc/norvelta/norvelta.ini "$T/controle/conffiles" || falha "norvelta.ini não é conffile"
[ -x "$T/controle/postinst" ] || falha "sem postinst"
echo "instalação, início e pacote: ok"
