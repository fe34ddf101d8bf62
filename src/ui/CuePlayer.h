#pragma once
// The three sound cues. Playing one starts it and returns at once; any cue still playing
// stops first. A cue that cannot play is silent.
#include "view/MainView.h"

namespace tolvane::ui {

class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    virtual void PlayCue(Cue cue) = 0;
};

}  // namespace tolvane::ui
