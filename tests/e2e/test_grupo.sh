#!/usr/bin/env bash
# The README's "Files, users and groups", command by command, read from the README
# itself, with real accounts: three members of a group made here (umasks 022, 077 and
# 002) write the same databases, a fourth outside the group is told why it cannot, and
# its launcher stops instead of making it a private directory.
# Arguments: cmake, build directory, README.
set -euo pipefail
CMAKE=$1
BUILD=$2
README=$3

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: contas de teste exigem root (useradd, groupadd)"
  exit 77
fi
for p in useradd groupadd runuser; do
  command -v "$p" >/dev/null || { echo "SKIP: $p ausente"; exit 77; }
done
# The stock shell the install brings opens the plain customer file as well.
SHELL_BANCO=$(command -v sqlcipher || command -v sqlite3 || true)
[ -n "$SHELL_BANCO" ] || { echo "SKIP: nem sqlcipher nem sqlite3"; exit 77; }

G=nvg$$
CONTAS=(nva$$ nvb$$ nvc$$)
UMASKS=(022 077 002)
FORA=nvd$$
T=$(mktemp -d)
chmod 755 "$T"
limpar() {
  for u in "${CONTAS[@]}" "$FORA"; do userdel -r "$u" >/dev/null 2>&1 || true; done
  groupdel "$G" >/dev/null 2>&1 || true
  rm -rf "$T"
}
trap limpar EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }
# A command as one of the accounts, in its own home and settings.
como() {
  local u=$1
  shift
  # A UTF-8 locale as a desktop session has: under C, newer Qt warns on stderr first.
  runuser -u "$u" -- env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u DISPLAY HOME="$T/home/$u" \
    LANG=C.UTF-8 "$@"
}

P=$T/usr
"$CMAKE" --install "$BUILD" --prefix "$P" >/dev/null
for u in "${CONTAS[@]}" "$FORA"; do
  useradd -m -d "$T/home/$u" -s /bin/sh -U "$u"
done
mkdir -p "$T/srv"
chmod 755 "$T/srv"

# The block of the README, adapted only in its paths and names.
BLOCO=$(awk '/^### Files, users and groups/{f=1;next} /^###/{f=0} f && /^    /' "$README")
[ -n "$BLOCO" ] || falha "bloco de comandos não encontrado no README"
while IFS= read -r linha; do
  cmd=$(printf '%s' "$linha" | sed -e 's/^ *//' -e 's/ *#.*$//')
  cmd=${cmd//\/srv\/norvelta/$T/srv/norvelta}
  cmd=${cmd//\/usr\/lib\/norvelta/$P/lib/norvelta}
  cmd=${cmd//norvelta-admin/$P/bin/norvelta-admin}
  cmd=${cmd//groupadd norvelta/groupadd $G}
  cmd=${cmd//chgrp -R norvelta/chgrp -R $G}
  cmd=${cmd//-aG norvelta/-aG $G}
  if [[ $cmd == sudo\ * ]]; then
    cmd=${cmd#sudo }
    if [[ $cmd == *maria* ]]; then
      for u in "${CONTAS[@]}"; do eval "${cmd//maria/$u}" || falha "$cmd"; done
    else
      eval "$cmd" >/dev/null || falha "$cmd"
    fi
  else
    # As each user, with their own umask.
    for i in 0 1 2; do
      como "${CONTAS[$i]}" sh -c "umask ${UMASKS[$i]}; $cmd" >/dev/null ||
        falha "como ${CONTAS[$i]}: $cmd"
    done
  fi
done <<<"$BLOCO"

D=$T/srv/norvelta/dados
# Every member writes the customer file, whatever the umask, and the file stays shared.
for i in 0 1 2; do
  como "${CONTAS[$i]}" sh -c "umask ${UMASKS[$i]}; '$SHELL_BANCO' '$D/dbClientes.mdb' \
    \"insert into Clientes (strNome, strTipo, strEndereco, strCidade, strEstado) \
      values ('Conta $i', '1', 'Rua', 'Lins', 'SP')\"" || falha "conta $i não grava"
  como "${CONTAS[$i]}" "$P/bin/norvelta-admin" base-atual --verificar >/dev/null ||
    falha "conta $i não alcança o diretório"
done
[ "$("$SHELL_BANCO" "$D/dbClientes.mdb" 'select count(*) from Clientes')" = 3 ] || falha "linhas perdidas"
for f in "$D/config.nv" "$D/dbClientes.mdb"; do
  [ "$(stat -c '%a %G' "$f")" = "660 $G" ] || falha "$f: $(stat -c '%a %G' "$f")"
done
for d in "$T/srv/norvelta" "$D"; do
  [ "$(stat -c %G "$d")" = "$G" ] || falha "$d sem o grupo"
done

# criar-base as a member, below a folder of the group: what it makes keeps the group.
como "${CONTAS[1]}" sh -c "umask 077; '$P/bin/norvelta-admin' criar-base '$D/filial/a'" \
  >/dev/null || falha "criar-base por um membro"
for d in "$D/filial" "$D/filial/a"; do
  [ "$(stat -c '%a %G' "$d")" = "2770 $G" ] || [ "$(stat -c '%a %G' "$d")" = "770 $G" ] ||
    falha "$d: $(stat -c '%a %G' "$d")"
done
[ "$(stat -c '%a %G' "$D/filial/a/dbClientes.mdb")" = "660 $G" ] || falha "arquivo da filial"

# Outside the group: the folder above is closed to it, and it is told so.
SAIDA=$(como "$FORA" "$P/bin/norvelta-admin" usar-base "$D" 2>&1) &&
  falha "usar-base aceito fora do grupo"
[[ $SAIDA == "Sem permissão para abrir o diretório $T/srv/norvelta: verifique o grupo norvelta" ]] ||
  falha "mensagem: $SAIDA"
# A setting that points there: the launcher says so and stops, no private directory.
CONF=$T/home/$FORA/.config/Norvelta
como "$FORA" mkdir -p "$CONF"
printf '[Config]\nDataBase=%s\n' "$D" | como "$FORA" tee "$CONF/Norvelta.ini" >/dev/null
AJUSTE=$(como "$FORA" "$P/bin/norvelta-admin" base-atual 2>/dev/null || true)
if [ "$AJUSTE" = "$D" ]; then
  SAIDA=$(como "$FORA" "$P/bin/norvelta" 2>&1) &&
    falha "o lançador seguiu em frente"
  [[ $SAIDA == *"Sem permissão para abrir o diretório"* ]] || falha "lançador: $SAIDA"
  [ ! -e "$T/home/$FORA/.local/share/Norvelta" ] || falha "diretório particular criado"
else
  echo "AVISO: local da configuração do usuário não reconhecido; lançador não conferido"
fi
echo "OK"
