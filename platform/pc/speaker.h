#pragma once
// The PC speaker: a tone of a given frequency until silenced.  The machine
// hands each change to its host, which plays it.
namespace platform {

class Speaker {
public:
    // Silent, as at power-on.
    void Start_Up() { hz_ = 0; }
    void On(unsigned hz) { hz_ = hz; }
    void Off() { hz_ = 0; }
    // The tone sounding now; 0 is silence.
    unsigned Frequency() const { return hz_; }

private:
    unsigned hz_ = 0;
};

}  // namespace platform
