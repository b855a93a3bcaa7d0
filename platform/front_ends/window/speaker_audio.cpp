#include "platform/front_ends/window/speaker_audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace platform::window {

namespace {

// The sound library's reports of what it did not find (no card, no
// device) go to standard error, into the user's terminal, when SDL looks
// for a device; the speaker is silent then, which says enough.
void Quiet_Sound_Library_Report(const char*, int, const char*, int, const char*, ...) {}

void Quieten_Sound_Library(void*& library) {
    if (library) return;
    // SDL opens the same library by this name, and so shares this handle
    // and the report handler set on it.
    library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set(&Quiet_Sound_Library_Report);
}

}  // namespace

bool SpeakerAudio::Open() {
    if (available_) return true;
    Quieten_Sound_Library(sound_library_);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    if (!Open_Device()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    available_ = true;
    tone_hz_ = 0;
    tone_since_us_ = clock_();
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool SpeakerAudio::Open_Device() {
    // No sound thread runs now: its state starts afresh.
    started_ = false;
    sample_ = 0;
    origin_us_ = 0;
    hz_ = 0;
    phase_ = 0;
    SDL_AudioSpec want{}, have{};
    want.freq = SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SpeakerAudio::Callback;
    want.userdata = this;
    // Opened paused: the callback is not called until it is unpaused.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    ++opens_;
    return true;
}

void SpeakerAudio::Close_Device() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
    reopen_tone_us_ = ~0ull;
}

bool SpeakerAudio::Changes_Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ > 0;
}

void SpeakerAudio::Close() {
    if (device_ != 0) {
        // Tone changes still waiting are played out first (the silence at a
        // program's end among them), for at most a fifth of a second.
        const std::uint64_t until = SDL_GetTicks64() + 200;
        while (Changes_Pending() && SDL_GetTicks64() < until) SDL_Delay(5);
        Close_Device();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    available_ = false;
}

void SpeakerAudio::Push(std::uint64_t us, unsigned hz) {
    if (count_ == MaxChanges) {
        changes_[(first_ + count_ - 1) % MaxChanges].hz = hz;
        return;
    }
    changes_[(first_ + count_) % MaxChanges] = Change{us, hz};
    ++count_;
}

void SpeakerAudio::Set_Tone(std::uint64_t us, unsigned hz) {
    if (!available_) return;
    tone_hz_ = hz;
    tone_since_us_ = us;
    if (device_ != 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        Push(us, hz);
        return;
    }
    // Resting: silence is what it plays already; a tone opens it again.
    if (hz == 0 || !Open_Device()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Push(us, hz);
        reopen_tone_us_ = us;
    }
    SDL_PauseAudioDevice(device_, 0);
}

std::uint64_t SpeakerAudio::Rest_Due_Us() const {
    if (device_ == 0 || tone_hz_ != 0) return ~0ull;
    return tone_since_us_ + RestAfterUs;
}

bool SpeakerAudio::Rest_If_Due(std::uint64_t now_us) {
    if (now_us < Rest_Due_Us()) return false;
    if (Changes_Pending()) {
        // The sound thread is behind: asked again a little later.
        tone_since_us_ = now_us - RestAfterUs + 100000;
        return false;
    }
    Close_Device();
    return true;
}

std::uint64_t SpeakerAudio::Longest_Reopen_Us() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return longest_reopen_us_;
}

void SpeakerAudio::Callback(void* self, Uint8* stream, int bytes) {
    static_cast<SpeakerAudio*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream), bytes / 2);
}

void SpeakerAudio::Fill(std::int16_t* samples, int count) {
    const std::int64_t now = std::int64_t(clock_());
    const std::int64_t buffer_us = std::int64_t(count) * 1000000 / SampleRate;
    std::unique_lock<std::mutex> lock(mutex_);
    if (reopen_tone_us_ != ~0ull) {
        longest_reopen_us_ =
            std::max(longest_reopen_us_, std::uint64_t(std::max<std::int64_t>(0, now - std::int64_t(reopen_tone_us_))));
        reopen_tone_us_ = ~0ull;
    }
    // Sample N stands for the program's time Origin + N / SampleRate.  The
    // buffer filled now is taken to start two buffers in the past, so that
    // a change the program made since lands at its own offset even when
    // the sound thread runs a little early.  While the speaker is silent the
    // two clocks are set together at every buffer; during a tone they are
    // left alone, so that the tone lasts exactly as long as the program
    // held it.
    auto sample_us = [](std::uint64_t n) { return std::int64_t(n * 1000000 / SampleRate); };
    if (!started_ || (hz_ == 0 && count_ == 0)) {
        origin_us_ = now - 2 * buffer_us - sample_us(sample_);
        started_ = true;
    }
    int written = 0;
    auto run = [&](int until) {
        for (; written < until; ++written) {
            if (hz_ == 0) {
                samples[written] = 0;
                continue;
            }
            // Square wave: high for the first half of each period.
            samples[written] = phase_ < std::uint64_t(SampleRate) / 2 ? Amplitude : std::int16_t(-Amplitude);
            phase_ += hz_;
            if (phase_ >= std::uint64_t(SampleRate)) phase_ -= SampleRate;
        }
    };
    // The changes due in this buffer, oldest first; the first one due later
    // and all after it wait for the next buffers.
    while (count_ > 0) {
        const Change c = changes_[first_];
        const std::int64_t first_us = origin_us_ + sample_us(sample_);
        std::int64_t at = (std::int64_t(c.us) - first_us) * SampleRate / 1000000;
        if (at >= count) break;
        if (at < written) {
            // Late (the sound thread ran ahead): the clocks move so that
            // this change falls here, and the ones after it keep their
            // distances from it.
            origin_us_ -= sample_us(std::uint64_t(written - at));
            at = written;
        }
        run(int(at));
        if (c.hz != hz_) phase_ = 0;
        hz_ = c.hz;
        first_ = (first_ + 1) % MaxChanges;
        --count_;
    }
    lock.unlock();
    run(count);
    sample_ += std::uint64_t(count);
}

}  // namespace platform::window
