import { describe, expect, it } from "vitest";
import type { SecurityInfo } from "../client/types";
import {
  applyOptions,
  canApply,
  canRemove,
  confirmInvalid,
  emptySecurityInputs,
  permissionsPasswordInvalid,
  removeOptions,
  type SecurityInputs,
} from "./securityForm";

const open: SecurityInfo = {
  encrypted: false, method: null, hasOpenPassword: false, canPrint: true, canCopy: true, canEdit: true, fullAccess: true,
};
// Opened with the open password of a file whose permissions password is another.
const restricted: SecurityInfo = {
  ...open, encrypted: true, method: "aes256", hasOpenPassword: true, canPrint: false, fullAccess: false,
};
const typed = (part: Partial<SecurityInputs>): SecurityInputs => ({ ...emptySecurityInputs, ...part });

describe("the apply button", () => {
  it.each([
    ["nothing asked for", open, typed({}), false],
    ["an open password not yet confirmed", open, typed({ openPassword: "a" }), false],
    ["a confirmation that differs", open, typed({ openPassword: "a", confirm: "b" }), false],
    ["an open password confirmed", open, typed({ openPassword: "a", confirm: "a" }), true],
    ["printing off without a permissions password", open, typed({ allowPrint: false }), false],
    ["printing off with a permissions password", open, typed({ allowPrint: false, permissionsPassword: "p" }), true],
    ["a change without full access and no current password", restricted, typed({ openPassword: "a", confirm: "a" }), false],
    ["a change without full access, current password typed", restricted,
      typed({ openPassword: "a", confirm: "a", currentPassword: "owner" }), true],
  ])("%s: %s", (_, info, inputs, enabled) => {
    expect(canApply(info, inputs)).toBe(enabled);
  });

  it("marks the confirmation and the permissions password only when they block", () => {
    expect(confirmInvalid(typed({ openPassword: "a" }))).toBe(false); // not typed yet
    expect(confirmInvalid(typed({ openPassword: "a", confirm: "ab" }))).toBe(true);
    expect(permissionsPasswordInvalid(typed({}))).toBe(false);
    expect(permissionsPasswordInvalid(typed({ allowCopy: false }))).toBe(true);
    expect(permissionsPasswordInvalid(typed({ allowCopy: false, permissionsPassword: "p" }))).toBe(false);
  });
});

describe("the remove button", () => {
  it.each([
    ["a document without security", open, typed({}), false],
    ["full access", { ...restricted, fullAccess: true }, typed({}), true],
    ["no full access and no current password", restricted, typed({}), false],
    ["no full access, current password typed", restricted, typed({ currentPassword: "owner" }), true],
  ])("%s", (_, info, inputs, enabled) => {
    expect(canRemove(info, inputs)).toBe(enabled);
  });
});

describe("the options sent", () => {
  it("sends empty passwords as null and removal with every permission on", () => {
    const inputs = typed({ openPassword: "a", confirm: "a", allowEdit: false, permissionsPassword: "p" });
    expect(applyOptions(inputs)).toEqual({
      openPassword: "a", permissionsPassword: "p", allowPrint: true, allowCopy: true, allowEdit: false, currentPassword: null,
    });
    expect(removeOptions(typed({ allowPrint: false, currentPassword: "owner", openPassword: "x" }))).toEqual({
      allowPrint: true, allowCopy: true, allowEdit: true, currentPassword: "owner",
    });
  });
});
