/*
 * Copies the panel's changed parts onto controls looked up by name at each change.
 */
#include "content/startup_panel_adapter.h"

#include "content/content_texts.h"

namespace kh {

StartupPanelAdapter::StartupPanelAdapter(Stage& stage, StartupPanel& panel) : stage_(stage) {
  // The panel cannot drop this listener, so the adapter must outlive the panel's last change.
  panel.addListener([this](const StartupPanel& p, StartupPanel::Change c) { draw(p, c); });
}

void StartupPanelAdapter::draw(const StartupPanel& p, StartupPanel::Change c) {
  Control* content = stage_.root().find("content");
  if (!content) return;
  if (c.progress)
    if (Control* bar = content->child("content_prog")) bar->progressSource = p.progress();
  // Any value but failed, none included, draws the downloading text.
  if (c.text)
    if (Control* txt = content->child("content_txt"))
      txt->text = p.text() == StartupPanel::Text::failed ? panelFailedText() : panelDownloadingText();
  if (c.shown) content->visible = p.shown();
}

}  // namespace kh
