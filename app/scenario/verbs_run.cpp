// Verbs that run the app: permission, start, the clock (tick, wait, settle), the network,
// screenshots and the state dump.
#include <chrono>
#include <cstdlib>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/scenario/scenario_context.h"
#include "platform/base/cp1252.h"

namespace kh {

namespace fs = std::filesystem;

namespace {

// Builds the run in a fixed order: settings, storage folder, document, platform, app. The app is
// set only after the steps that can report a reason, so if one of them fails the verbs that need a
// started app stay refused.
bool startApp(ScenarioContext& c, std::string& why) {
  if (c.app) {
    why = "the app has already started";
    return false;
  }
  // Must come before the platform is built, since that is when the settings are handed to it.
  for (const auto& [k, v] : c.options.settings)
    if (!c.settings.set(k, v)) {
      why = "unknown setting or bad value: " + k;
      return false;
    }
  // A copy, so a temporary folder chosen below does not end up in the caller's options.
  AppPaths paths = c.options.paths;
  if (paths.appDir.empty()) {
    why = "no application directory (--appdir)";
    return false;
  }
  if (paths.storage.empty()) {
    // mkdtemp writes the real name over the six X characters in place, so it needs a writable
    // string, and afterwards pattern holds the path of the new folder.
    std::string pattern = (fs::temp_directory_path() / "kh-storage-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      why = "cannot make a storage folder";
      return false;
    }
    paths.storage = pattern;
    // Set only once the folder exists. The runner's destructor deletes the storage on this flag,
    // and a folder given by the caller must stay.
    c.ownStorage = true;
  }
  // Stored before the document is loaded, so that a failed load still leaves the destructor
  // knowing which folder to remove.
  c.storage = paths.storage;
  std::string error;
  auto doc = Platform::loadDocument(paths, error);
  if (!doc) {
    why = error;
    return false;
  }
  // The storage permission is fixed here from c.grant, which is why "permission" is refused after
  // the start. The virtual clock makes time move by the script's verbs.
  c.platform = std::make_unique<Platform>(
      c.settings, paths, std::move(*doc),
      PlatformOptions(ClockKind::Virtual, c.grant ? StorageAccess::Granted : StorageAccess::Denied));
  c.app = std::make_unique<AppShell>(*c.platform);
  // The frame handler holds a plain pointer, which is good for as long as the context owns the
  // app. The handler is in place before start, so a frame that comes during the start already
  // reaches the app.
  AppShell* app = c.app.get();
  c.platform->loop.setFrameHandler([app] { app->frameTick(); });
  app->start();
  c.platform->loop.drain();
  return true;
}

// Gathers the app's and platform's state and the whole control tree into one JSON text, hidden
// controls included, each with its "visible" flag.
std::string dump(ScenarioContext& c) {
  using nlohmann::json;
  Platform& p = *c.platform;
  json j;
  j["screen"] = c.app->currentLabel();
  j["position"] = p.timeline.current();
  j["playing"] = p.timeline.playing();
  j["exited"] = p.system->exited();
  // A field without a value is written as an empty string, so a reader finds each of these keys in
  // every dump.
  for (const char* f : {"index", "currentX", "timedone", "myresult", "username", "banner", "backmenu", "mydate"})
    j["fields"][f] = c.app->field(f).value_or("");
  j["slots"] = c.app->store().slots();
  // A std::function, because the lambda calls itself by name for the children. It captures itself
  // by reference and must not outlive this call.
  std::function<json(const Control&)> tree = [&](const Control& ctl) {
    json n;
    n["name"] = ctl.name();
    n["kind"] = controlKindName(ctl.kind());
    n["visible"] = ctl.visible;
    n["x"] = ctl.x;
    n["y"] = ctl.y;
    // The JSON library throws on text that is not valid UTF-8, so the glyph bytes are converted
    // first. Empty text, the frame of a single-frame control and an empty child list are left out
    // to keep the dump short.
    if (!ctl.text.empty()) n["text"] = glyphBytesToUtf8(ctl.text);
    if (ctl.totalFrames > 1) n["frame"] = ctl.frame;
    for (const auto& ch : ctl.children()) n["children"].push_back(tree(*ch));
    return n;
  };
  j["display"] = tree(p.stage.root());
  return j.dump(1);
}

// Without a word n keeps the caller's value, which is how "tick" gets its default of 1. Zero is
// accepted; "-1" and "2x" are refused.
bool countArg(const ScriptWords& w, long long& n, std::string& why) {
  if (w.size() > 1 && (!parseScriptInt(w[1], n) || n < 0)) {
    why = "bad count '" + w[1] + "'";
    return false;
  }
  return true;
}

}  // namespace

// The trailing true on "permission" and "start" lets them run without an app. The other verbs here
// leave it false and may use the platform straight away.
const std::vector<ScenarioVerb>& runVerbs() {
  static const std::vector<ScenarioVerb> verbs = {
      {"permission", 1, "permission grant|deny        before start; grant is the default",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         if (c.app) {
           why = "permission must come before start";
           return false;
         }
         if (w[1] != "grant" && w[1] != "deny") {
           why = "permission grant|deny";
           return false;
         }
         // Only noted here; it takes effect when startApp builds the platform.
         c.grant = w[1] == "grant";
         return true;
       },
       true},
      {"start", 0, "start                        construct the app and enter position 1",
       [](ScenarioContext& c, const ScriptWords&, std::string& why) { return startApp(c, why); }, true},
      {"tick", 0, "tick [N]                     N frame ticks (default 1), with due timers and delays",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         long long n = 1;
         if (!countArg(w, n, why)) return false;
         c.platform->loop.tickFrames(static_cast<int>(n));
         return true;
       }},
      {"wait", 1, "wait MS                      advance the virtual clock by MS, with the frame ticks in it",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         // The 0 is just a starting value: the verb requires one argument, so the count is always
         // read from the script.
         long long n = 0;
         if (!countArg(w, n, why)) return false;
         c.platform->loop.advance(n);
         return true;
       }},
      {"settle", 0, "settle [MS]                  run until no transfer, probe or load is in flight (real time)",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         // The limit from the options applies unless the line gives its own in milliseconds.
         long long ms = c.options.settleLimitMs;
         if (w.size() > 1 && (!parseScriptInt(w[1], ms) || ms < 0)) {
           why = "bad limit '" + w[1] + "'";
           return false;
         }
         if (c.platform->loop.settle(ms)) return true;
         why = "settle: still busy after " + std::to_string(ms) + " ms";
         return false;
       }},
      {"until", 1, "until EXPECTATION            run in real time (transfers, installs) until an expectation holds",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         const ScenarioVerb* expectation = nullptr;
         // Looked up before the loop, so a misspelt expectation fails at once instead of after the
         // full time limit.
         for (const ScenarioVerb& v : expectations())
           if (v.name == w[1]) expectation = &v;
         if (!expectation) {
           why = "unknown expectation '" + w[1] + "'";
           return false;
         }
         if (w.size() < expectation->arguments + 2) {
           why = "usage: until " + expectation->usage;
           return false;
         }
         // An expectation reads its arguments from the third word on, as in an "expect" line. Only
         // the first word changes: "until screen maina" is tested as "expect screen maina".
         ScriptWords asExpect = {"expect"};
         asExpect.insert(asExpect.end(), w.begin() + 1, w.end());
         // Measured on the real clock, because transfers and installs take real time whatever the
         // virtual clock says.
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.options.settleLimitMs);
         for (;;) {
           std::string unmet;
           // Tested before the deadline, so an expectation that already holds passes even with a
           // limit of 0. On a timeout the reason from the last test goes into the message.
           if (expectation->action(c, asExpect, unmet)) return true;
           if (std::chrono::steady_clock::now() >= deadline) {
             why = "until: still " + unmet + " after " + std::to_string(c.options.settleLimitMs) + " ms";
             return false;
           }
           // A short limit per round, so the expectation is looked at again soon; whether the loop
           // came to rest does not matter here.
           c.platform->loop.settle(10);
         }
       }},
      {"goto", 1, "goto LABEL                   jump to a screen label (its set-up runs), as the app's own moves do",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         // Position 0 stands for an unknown label. The check comes first so that a bad name fails
         // this line with a clear reason and no jump is tried.
         if (c.platform->timeline.positionOf(w[1]) == 0) {
           why = "no screen labelled '" + w[1] + "'";
           return false;
         }
         c.app->goToScreen(w[1]);
         c.platform->loop.drain();
         return true;
       }},
      {"net", 1, "net off|on                   all servers unreachable / reachable, then a network change",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         if (w[1] != "on" && w[1] != "off") {
           why = "net on|off";
           return false;
         }
         c.platform->net.setOnline(w[1] == "on");
         // Lets the app react to the network change before the next line runs.
         c.platform->loop.drain();
         return true;
       }},
      {"screenshot", 1, "screenshot FILE.png          the display as a picture",
       [](ScenarioContext& c, const ScriptWords& w, std::string& why) {
         // The renderer is supplied by whoever creates the runner, and calling an empty
         // std::function would throw.
         if (!c.options.screenshot) {
           why = "screenshots need the frontend";
           return false;
         }
         fs::path png = w[1];
         // A bare file name has no parent, so no folder is made for it. With the error code passed
         // in, create_directories reports trouble there instead of throwing.
         if (png.has_parent_path()) {
           std::error_code ec;
           fs::create_directories(png.parent_path(), ec);
         }
         std::string error;
         Platform& p = *c.platform;
         if (!c.options.screenshot(p.stage, p.document, p.paths.assets(), w[1], error)) {
           why = "screenshot failed: " + error;
           return false;
         }
         return true;
       }},
      {"dump", 0, "dump                         the state as JSON on standard output",
       [](ScenarioContext& c, const ScriptWords&, std::string&) {
         // Flushed at once, so a reader that watches the run sees each state as it comes.
         c.out << dump(c) << std::endl;
         return true;
       }},
  };
  return verbs;
}

}  // namespace kh
