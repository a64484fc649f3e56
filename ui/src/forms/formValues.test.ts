import { describe, expect, it } from "vitest";
import { formValueSummary, nextStop, tabOrder, widgetFontPoints } from "./formValues";
import { field, widget } from "./testFields";

const yesNo = (yes: boolean) => (yes ? "Yes" : "No");
const options = [
  { value: "fr", label: "France" },
  { value: "de", label: "" },
];

describe("formValueSummary", () => {
  it.each([
    ["a check box that is Off", field("a", "checkbox", [], { value: "Off" }), "No"],
    ["a check box without a value", field("a", "checkbox", [], { value: "" }), "No"],
    ["a ticked check box of any on-state", field("a", "checkbox", [], { value: "Ja" }), "Yes"],
    ["a radio group that is Off", field("a", "radio", [], { value: "Off" }), ""],
    ["a radio group's chosen state", field("a", "radio", [], { value: "Card" }), "Card"],
    ["a combo value by its option's label", field("a", "combo", [], { value: "fr", options }), "France"],
    ["a combo value that is no option", field("a", "combo", [], { value: "typed", options }), "typed"],
    ["list values by label, else value", field("a", "list", [], { values: ["fr", "de", "xx"], options }), "France, de, xx"],
    ["a password of twelve characters", field("a", "text", [], { value: "abcdefghijkl", password: true }), "••••••••"],
    ["a short password", field("a", "text", [], { value: "abc", password: true }), "•••"],
    ["a text value", field("a", "text", [], { value: "Ada" }), "Ada"],
    ["a button", field("a", "button", [], { value: "x" }), ""],
    ["a signature field", field("a", "signature", [], { value: "x" }), ""],
  ])("%s", (_name, f, shown) => {
    expect(formValueSummary(f, yesNo)).toBe(shown);
  });
});

describe("tabOrder", () => {
  const fields = [
    field("name", "text", [widget("w1", 0, [10, 10, 100, 20]), widget("w1b", 1, [10, 10, 100, 20])]),
    field("locked", "text", [widget("w2", 0, [10, 40, 100, 20])], { readOnly: true }),
    field("pay", "radio", [widget("r1", 0, [10, 70, 10, 10]), widget("r2", 0, [30, 70, 10, 10])]),
    field("go", "button", [widget("b1", 0, [10, 90, 40, 20])]),
    field("sig", "signature", [widget("s1", 0, [10, 120, 100, 30])]),
    field("note", "text", [widget("w3", 1, [10, 40, 100, 60])], { multiline: true }),
    field("status", "checkbox", [
      widget("c1", 1, [10, 80, 10, 10], { onState: "S" }),
      widget("c2", 1, [30, 80, 10, 10], { onState: "MJ" }),
      widget("c3", 1, [50, 80, 10, 10], { onState: "MJ" }),
      widget("c4", 1, [70, 80, 10, 10], { onState: "HoH" }),
    ]),
  ];
  const ids = tabOrder(fields).map((stop) => stop.widget.id);

  it("takes every radio widget, each on-state of a check box, the first widget of other fields, and skips what takes no input", () => {
    expect(ids).toEqual(["w1", "r1", "r2", "w3", "c1", "c2", "c4"]);
  });

  it.each([
    ["w1", 1, "r1"],
    ["w3", 1, "c1"],
    ["c4", 1, "w1"],
    ["w1", -1, "c4"],
    ["r2", -1, "r1"],
  ] as const)("from %s by %i goes to %s", (from, step, to) => {
    expect(nextStop(tabOrder(fields), from, step)?.widget.id).toBe(to);
  });

  it("has nowhere to go without fillable fields", () => {
    expect(nextStop(tabOrder([fields[1], fields[3]]), "w2", 1)).toBeNull();
  });
});

describe("widgetFontPoints", () => {
  it.each([
    ["automatic, 20 points high", field("a", "text", []), widget("w", 0, [0, 0, 100, 20]), 13],
    ["automatic, tall", field("a", "text", []), widget("w", 0, [0, 0, 100, 40]), 14],
    ["automatic multiline", field("a", "text", [], { multiline: true }), widget("w", 0, [0, 0, 100, 80]), 12],
    ["its own size", field("a", "text", [], { multiline: true }), widget("w", 0, [0, 0, 100, 80], { fontSize: 9 }), 9],
  ])("%s", (_name, f, w, points) => {
    expect(widgetFontPoints(f, w)).toBeCloseTo(points, 6);
  });
});
