#pragma once
// The application object of every window program, and the guard of every slot: an
// exception a slot throws is shown (title "Norvelta", error icon) and the program goes on.

#include <QApplication>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class AplicacaoNorvelta : public QApplication
{
public:
    AplicacaoNorvelta(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
};

// Shows the exception being handled at a program's top level (inside a catch block):
// an ErroNorvelta with its own message, anything else as an unexpected error.
void MostrarErroInesperado();

// Inside a catch block at a slot's boundary: the busy pointer given back, then the
// message of the exception being handled.
void MostrarErroSlot();

// Runs a slot's body so that no exception reaches Qt's event loop, whose frames do not
// unwind; false when one was thrown and shown.
template <class Corpo> bool ExecutarProtegido(Corpo&& corpo)
{
    try {
        std::forward<Corpo>(corpo)();
        return true;
    } catch (...) {
        MostrarErroSlot();
        return false;
    }
}

namespace detalhe_protegido
{

template <class F, class Tupla, std::size_t... I> constexpr bool aceita(std::index_sequence<I...>)
{
    return std::is_invocable_v<F&, std::tuple_element_t<I, Tupla>...>;
}

template <class> inline constexpr bool sempreFalso = false;

// How many of the signal's first arguments the body takes (Qt drops the rest too).
template <class F, class Tupla, std::size_t N> constexpr std::size_t argumentosAceitos()
{
    if constexpr (aceita<F, Tupla>(std::make_index_sequence<N>{}))
        return N;
    else if constexpr (N > 0)
        return argumentosAceitos<F, Tupla, N - 1>();
    else
        static_assert(sempreFalso<F>, "o corpo não aceita os argumentos do sinal");
}

template <class F, class Tupla, std::size_t... I>
void chamar(F& f, Tupla&& argumentos, std::index_sequence<I...>)
{
    std::invoke(f, std::get<I>(std::move(argumentos))...);
}

} // namespace detalhe_protegido

// A slot that runs `corpo` guarded, for connect and QTimer::singleShot:
//   connect(b, &QPushButton::clicked, this, protegido([this] { ... }));
// The body takes as many of the signal's first arguments as it declares.
template <class Corpo> auto protegido(Corpo corpo)
{
    return [corpo = std::move(corpo)](auto&&... argumentos) mutable {
        using Tupla = std::tuple<decltype(argumentos)&&...>;
        constexpr std::size_t n =
            detalhe_protegido::argumentosAceitos<Corpo, Tupla, sizeof...(argumentos)>();
        ExecutarProtegido([&] {
            detalhe_protegido::chamar(corpo,
                                      Tupla(std::forward<decltype(argumentos)>(argumentos)...),
                                      std::make_index_sequence<n>{});
        });
    };
}

// The same for a member slot: protegido(this, &frmX::cmdSalvar_Click).
template <class Objeto, class Metodo> auto protegido(Objeto* objeto, Metodo metodo)
{
    return protegido([objeto, metodo](auto&&... argumentos)
                         -> decltype(std::invoke(
                             metodo, objeto, std::forward<decltype(argumentos)>(argumentos)...)) {
        return std::invoke(metodo, objeto, std::forward<decltype(argumentos)>(argumentos)...);
    });
}
