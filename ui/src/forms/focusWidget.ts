// Moving the keyboard focus between form widgets: at once when the
// widget's input is drawn, else through a request that the layer of its page
// fulfils once the viewer has scrolled there.
import type { FormField } from "../client/types";
import { useDocumentStore } from "../documents/documentStore";
import { requestWidgetFocus } from "./formStore";
import { nextStop, tabOrder, type TabStop } from "./formValues";

export function widgetElement(widgetId: string): HTMLElement | null {
  const escaped = typeof CSS !== "undefined" && CSS.escape ? CSS.escape(widgetId) : widgetId.replace(/"/g, '\\"');
  return document.querySelector<HTMLElement>(`.pdf-form-layer [data-widget="${escaped}"]`);
}

/**
 * Focuses the stop's widget. A drawn one takes the focus at once (the browser
 * brings it into view) unless `reveal` asks the viewer to scroll to the
 * widget's top first; one not drawn yet is asked for, and the viewer goes to
 * its page at the widget's top.
 */
export function focusStop(tabKey: string, stop: TabStop, reveal = false): void {
  const element = widgetElement(stop.widget.id);
  if (element && !reveal) {
    element.focus();
    return;
  }
  useDocumentStore.getState().goToPage(tabKey, stop.widget.page, stop.widget.rect.y);
  if (element) element.focus({ preventScroll: true });
  else requestWidgetFocus(tabKey, stop.widget.id);
}

/** Tab (step 1) or Shift+Tab (step -1) from a widget: the next widget of the order, wrapping at both ends. */
export function moveWidgetFocus(tabKey: string, fields: readonly FormField[], fromWidget: string, step: 1 | -1): void {
  const stop = nextStop(tabOrder(fields), fromWidget, step);
  if (stop) focusStop(tabKey, stop);
}
