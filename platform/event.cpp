/*
 * Forwards to event_word, passing the reset mode where waking or taking the signal depends on it.
 */
#include "platform/event.h"

#include "platform/event_word.h"

namespace platform {

void Event::Set() { event_word::Set(word_, manual_); }
void Event::Reset() { event_word::Reset(word_); }
bool Event::Wait(int timeout_ms) { return event_word::Wait(word_, manual_, timeout_ms); }

}  // namespace platform
