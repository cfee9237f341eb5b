#!/usr/bin/python3
"""Reads the suite's windows as a screen reader does: the AT-SPI tree on the session
bus. Runs the steps given as arguments, in order:
  espera:TITULO    waits for a window (frame or dialog) whose name holds TITULO
  confere:TITULO   checks that window: its role is frame or dialog; every control
                   shown that takes the focus has a name (a list box: a label that
                   points at it), a role of its kind (push button, text, ...), never
                   filler, image, panel or unknown
  aperta:NOME      presses the button or menu entry NOME (the first one found; with
                   "JANELA::NOME", the one in that window)
  escreve:NOME=TEXTO puts TEXTO in the text box named NOME
  le:NOME=TEXTO    reads the text of the object whose name begins with NOME (a report
                   page) and checks that it holds TEXTO
Prints what it checked, one line a window; exits 1 on a fault, 77 when no
accessibility bus answers."""

import sys
import time

try:
    import pyatspi
except ImportError:
    print("SKIP: python3-pyatspi ausente")
    sys.exit(77)

ESPERA = 20.0
JANELAS = ("frame", "dialog", "window", "alert")
# Roles a control that takes the focus may have; anything else is a fault.
PAPEIS = {
    "push button", "toggle button", "text", "password text", "combo box", "check box",
    "radio button", "table", "tree table", "list", "page tab", "spin button",
    "scroll bar", "slider", "menu item", "frame", "tree", "editbar", "entry",
    "label",  # a message's text, selectable from the keyboard
}
# Roles that name a control by their own caption.
COM_LEGENDA = {"push button", "toggle button", "check box", "radio button", "menu item",
               "page tab"}


def aplicacoes():
    mesa = pyatspi.Registry.getDesktop(0)
    return [a for a in (mesa.getChildAtIndex(i) for i in range(mesa.childCount)) if a]


def filhos(o):
    try:
        return [c for c in (o.getChildAtIndex(i) for i in range(o.childCount)) if c]
    except Exception:
        return []


# Names by the role's number: newer at-spi2 renamed some ("push button" is "button"
# there), and the number is what a screen reader acts on.
NOMES_PAPEIS = {
    getattr(pyatspi, "ROLE_" + n.upper().replace(" ", "_")): n
    for n in ("push button", "toggle button", "text", "password text", "combo box",
              "check box", "radio button", "table", "tree table", "list", "page tab",
              "spin button", "scroll bar", "slider", "menu item", "frame", "tree",
              "editbar", "entry", "label", "dialog", "window", "alert", "menu",
              "popup menu", "filler", "panel", "table cell", "list item")
    if hasattr(pyatspi, "ROLE_" + n.upper().replace(" ", "_"))
}


def papel(o):
    """The role's name; empty for an object gone meanwhile (a closed window)."""
    try:
        return NOMES_PAPEIS.get(o.getRole()) or o.getRoleName()
    except Exception:
        return ""


def nome_de(o):
    try:
        return (o.name or "").strip()
    except Exception:
        return ""


def mostrado(o):
    try:
        return o.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def procurar(o, teste, so_mostrados=True):
    try:
        if teste(o):
            return o
    except Exception:
        return None
    for c in filhos(o):
        if so_mostrados and not mostrado(c) and papel(c) not in ("menu", "popup menu"):
            continue
        r = procurar(c, teste, so_mostrados)
        if r:
            return r
    return None


def janela(titulo):
    """The window (a top-level, or one inside a main window) named with `titulo`."""
    # A window named exactly so first: a main window's title holds its child's.
    for igual in (True, False):
        for a in aplicacoes():
            j = procurar(a, lambda o: papel(o) in JANELAS and mostrado(o) and (
                nome_de(o) == titulo if igual else titulo in nome_de(o)))
            if j:
                return j
    return None


def rotulada(o):
    try:
        for r in o.getRelationSet():
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for i in range(r.getNTargets()):
                    if (r.getTarget(i).name or "").strip():
                        return True
    except Exception:
        pass
    return False


def conferir(titulo):
    j = janela(titulo)
    if not j:
        return ["%s: janela não encontrada" % titulo]
    faltas = []
    if papel(j) not in JANELAS:
        faltas.append("papel da janela: %s" % papel(j))
    focaveis = 0

    def visitar(o, caminho):
        nonlocal focaveis
        for c in filhos(o):
            if not mostrado(c):
                continue
            p = papel(c)
            nome = nome_de(c)
            try:
                focavel = c.getState().contains(pyatspi.STATE_FOCUSABLE)
            except Exception:
                continue
            if focavel and p not in JANELAS:
                focaveis += 1
                onde = "%s/%s" % (caminho, p)
                if p not in PAPEIS:
                    faltas.append("%s [%s]: papel errado" % (onde, nome))
                elif p == "combo box" and not rotulada(c) and not nome:
                    faltas.append("%s: lista sem rótulo" % onde)
                elif not nome and not rotulada(c):
                    faltas.append("%s: sem nome" % onde)
            # A list box's entries, a table's cells and a menu's items are read with it.
            if p not in ("combo box", "table", "tree table", "list", "menu bar"):
                visitar(c, caminho + "/" + (nome or p))
    visitar(j, nome_de(j))
    print("%s (%s): %d focáveis, %d faltas" % (nome_de(j), papel(j), focaveis,
                                                len(faltas)))
    return faltas


def apertar(nome):
    # "JANELA::NOME": the one in that window (windows inside a main window all show).
    titulo, _, botao = nome.rpartition("::")
    raizes = [janela(titulo)] if titulo else aplicacoes()
    # One on the screen first; an entry of a closed menu is not.
    achados = (procurar(a, lambda o: nome_de(o) == botao and papel(o) in COM_LEGENDA,
                        so_mostrados=so)
               for so in (True, False) for a in raizes if a)
    for b in achados:
        if b:
            acoes = b.queryAction()
            if acoes.nActions:
                try:
                    acoes.doAction(0)
                except Exception:
                    # No answer while the window it opened runs modal: it was pressed.
                    pass
                return True
    return False


def escrever(nome, texto):
    for a in aplicacoes():
        t = procurar(a, lambda o: nome_de(o) == nome and papel(o) in ("text", "password text"))
        if t:
            t.queryEditableText().setTextContents(texto)
            return True
    return False


def ler(nome, texto):
    for a in aplicacoes():
        o = procurar(a, lambda o: nome_de(o).startswith(nome))
        if o:
            try:
                t = o.queryText()
                lido = t.getText(0, t.characterCount)
            except Exception as e:
                print("%s (%s): sem texto: %s" % (nome_de(o), papel(o), e))
                return None
            print("%s (%s): %d caracteres, \"%s\"" % (nome_de(o), papel(o), len(lido),
                                                     lido.split("\n")[0]))
            return texto in lido
    return None


def esperar(teste):
    fim = time.monotonic() + ESPERA
    while time.monotonic() < fim:
        if teste():
            return True
        time.sleep(0.3)
    return False


def main():
    # A press that opens a modal window has its answer only when that one closes.
    pyatspi.Atspi.set_timeout(2000, 15000)
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as e:
        print("SKIP: o barramento de acessibilidade não responde: %s" % e)
        return 77
    faltas = []
    for passo in sys.argv[1:]:
        verbo, _, resto = passo.partition(":")
        if verbo == "espera":
            if not esperar(lambda: janela(resto)):
                # A top-level a reader takes for something else (a filler) is a fault too.
                outros = [papel(j) for a in aplicacoes() for j in filhos(a)
                          if resto in nome_de(j)]
                faltas.append("%s: %s" % (resto, "aparece como %s, não como janela" % outros[0]
                                          if outros else "não apareceu"))
                break
        elif verbo == "confere":
            faltas += conferir(resto)
        elif verbo == "aperta":
            if not esperar(lambda: apertar(resto)):
                faltas.append("%s: nada a apertar" % resto)
                break
        elif verbo == "escreve":
            nome, _, texto = resto.partition("=")
            if not esperar(lambda: escrever(nome, texto)):
                faltas.append("%s: caixa não encontrada" % nome)
                break
        elif verbo == "le":
            nome, _, texto = resto.partition("=")
            if not esperar(lambda: ler(nome, texto) is not None):
                faltas.append("%s: nada a ler" % nome)
                break
            if not ler(nome, texto):
                faltas.append("%s: o texto não tem \"%s\"" % (nome, texto))
        else:
            faltas.append("passo desconhecido: %s" % passo)
            break
    for f in faltas:
        print("FALTA: " + f)
    if faltas:
        # What was on the screen, for whoever reads the failure.
        for a in aplicacoes():
            for j in filhos(a):
                print("janela aberta: %s [%s]" % (papel(j), nome_de(j)))
    return 1 if faltas else 0


if __name__ == "__main__":
    sys.exit(main())
