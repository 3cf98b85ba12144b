#pragma once
// A world with a screen-space UI, driven through the real frame loop: step 1 applies the events
// queued for the frame, runs the input system and routes pointers. Builders for canvases and
// elements, and a behaviour that records the pointer events it receives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace kw::uitest {

// One pointer event as a behaviour saw it.
struct Seen {
    std::string text;  // "Name hook id", e.g. "Left down 0"
    PointerEvent event;
};

// Records every pointer hook into a shared list.
class PointerProbe : public Behaviour {
public:
    KW_COMPONENT(UiTestPointerProbe, Behaviour)
    std::vector<Seen>* log = nullptr;
    void OnPointerDown(const PointerEvent& e) override { Note("down", e); }
    void OnPointerUp(const PointerEvent& e) override { Note("up", e); }
    void OnPointerClick(const PointerEvent& e) override { Note("click", e); }
    void OnPointerEnter(const PointerEvent& e) override { Note("enter", e); }
    void OnPointerExit(const PointerEvent& e) override { Note("exit", e); }
    void OnDrag(const PointerEvent& e) override { Note("drag", e); }

private:
    void Note(const char* hook, const PointerEvent& e) {
        if (log) log->push_back({object().name() + " " + hook + " " + std::to_string(e.pointerId), e});
    }
};

// Takes clicks only.
class ClickProbe : public Behaviour {
public:
    KW_COMPONENT(UiTestClickProbe, Behaviour)
    std::vector<Seen>* log = nullptr;
    void OnPointerClick(const PointerEvent& e) override {
        if (log) log->push_back({object().name() + " click " + std::to_string(e.pointerId), e});
    }
};

using Events = std::function<void(InputState&)>;

inline Events Finger(int id, TouchPhase phase, vec2 position) {
    return [=](InputState& in) { in.SetTouch(id, phase, position); };
}
// Several event writers applied in order within one frame.
inline Events All(std::vector<Events> list) {
    return [list = std::move(list)](InputState& in) {
        for (const Events& e : list)
            if (e) e(in);
    };
}

class UiWorld : public ::testing::Test {
protected:
    UiWorld() {
        world.SetService<InputState>(&input);
        loop.inputHooks.push_back([this] {
            if (events) events(input);
            events = nullptr;
        });
        loop.inputHooks.push_back([this] { inputSystem.Update(world.time().unscaledDeltaTime()); });
        loop.inputHooks.push_back([this] { eventSystem.ProcessPointers(); });
    }

    void Frame(Events e = nullptr, float dt = 0.02f) {
        events = std::move(e);
        loop.RunFrame(dt);
    }

    Object& MakeCanvas(const std::string& name = "Canvas", int order = 0) {
        Object& o = world.CreateObject(name);
        o.AddComponent<RectTransform>();
        o.AddComponent<Canvas>().sortingOrder = order;
        return o;
    }

    // An element pinned at its anchors' point (default: the parent's centre).
    Object& Element(Object& parent, const std::string& name, vec2 position, vec2 size, vec2 anchorMin = vec2(0.5f),
                    vec2 anchorMax = vec2(0.5f), vec2 pivot = vec2(0.5f)) {
        Object& o = world.CreateObject(name, &parent.transform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchorMin(anchorMin);
        rt.SetAnchorMax(anchorMax);
        rt.SetPivot(pivot);
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(position);
        return o;
    }

    Object& Picture(Object& parent, const std::string& name, vec2 position, vec2 size) {
        Object& o = Element(parent, name, position, size);
        o.AddComponent<Image>();
        return o;
    }

    PointerProbe& Probe(Object& o) {
        auto& p = o.AddComponent<PointerProbe>();
        p.log = &log;
        return p;
    }

    // The recorded events as text, and forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        for (const Seen& s : log) out.push_back(s.text);
        log.clear();
        return out;
    }

    World world;
    InputState input;
    InputSystem inputSystem{input};
    FrameLoop loop{world, input, nullptr};
    EventSystem eventSystem{world, input};
    Events events;
    std::vector<Seen> log;
};

using Lines = std::vector<std::string>;

}  // namespace kw::uitest
