// The one reset of the engine's whole state.
//
// The engine keeps its state in static variables spread over its files. Every
// file that keeps some registers it once, right after its definitions:
//
//   namespace {
//   const EngineState kState{g_a, g_b, g_c};
//   }
//
// A registration copies the variables' bytes as they are when the program
// starts (SharedWord values are read and stored through the word); a variable
// that starts all zero keeps no copy. Registered variables are initialised by
// constants, never by code run at start-up (a variable of the program's
// zero-initialised data is taken to start all zero without being read).
//
// reset_engine_state() puts every registered variable back to that value, so
// that afterwards the engine is in the state of a freshly started program:
// the tables the engine thread fills at its start are empty again, the hooks
// are not installed, no puzzle is loaded, the dump files are closed.
//
// Not registered, by design: constants; scratch buffers that every use fills
// before it reads them; the great buffers whose contents count only below
// indexes that are registered (the permutation ring g_perms and the four
// permutation-string pools); mutexes.
//
// reset_engine_state() is for the time when no engine thread runs (tests and
// benchmarks between their cases); it takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/model/shared_word.h"

void reset_engine_state();

namespace engine_state {
// Keeps a copy of size bytes at where (none when they are all zero).
void add_bytes(void* where, std::size_t size);
// Keeps a function that puts one variable back.
void add_restore(std::function<void()> restore);

template <class T>
struct is_shared_word : std::false_type {};
template <class T>
struct is_shared_word<SharedWord<T>> : std::true_type {};
}  // namespace engine_state

class EngineState {
 public:
  template <class... T>
  explicit EngineState(T&... objects) {
    (add(objects), ...);
  }

  // A variable that cannot be copied byte by byte: restore puts it back.
  explicit EngineState(std::function<void()> restore) { engine_state::add_restore(std::move(restore)); }

 private:
  template <class T>
  static void add(T& object) {
    using Element = std::remove_all_extents_t<T>;
    if constexpr (engine_state::is_shared_word<Element>::value) {
      Element* first = reinterpret_cast<Element*>(&object);
      for (std::size_t i = 0; i < sizeof(T) / sizeof(Element); i++) {
        Element* word = first + i;
        engine_state::add_restore([word, value = word->load()] { word->store(value); });
      }
    } else {
      static_assert(std::is_trivially_copyable_v<T>, "register such a variable with a restore function");
      static_assert(!std::is_const_v<T>, "constants are not state");
      engine_state::add_bytes(&object, sizeof object);
    }
  }
};
