// What the security panel may send: the rules that enable its buttons and
// the options of "pdf_security_apply".
import type { SecurityInfo, SecurityOptions } from "../client/types";

export interface SecurityInputs {
  openPassword: string;
  confirm: string;
  permissionsPassword: string;
  currentPassword: string;
  allowPrint: boolean;
  allowCopy: boolean;
  allowEdit: boolean;
}

export const emptySecurityInputs: SecurityInputs = {
  openPassword: "",
  confirm: "",
  permissionsPassword: "",
  currentPassword: "",
  allowPrint: true,
  allowCopy: true,
  allowEdit: true,
};

const restricts = (inputs: SecurityInputs) => !inputs.allowPrint || !inputs.allowCopy || !inputs.allowEdit;

/** The confirmation is marked when it is typed and differs from the open password. */
export const confirmInvalid = (inputs: SecurityInputs) => inputs.confirm !== "" && inputs.confirm !== inputs.openPassword;

/** A permission switched off needs a permissions password. */
export const permissionsPasswordInvalid = (inputs: SecurityInputs) =>
  restricts(inputs) && inputs.permissionsPassword === "";

/** Without full access the current permissions password must be typed first. */
const mayChange = (info: SecurityInfo, inputs: SecurityInputs) => info.fullAccess || inputs.currentPassword !== "";

export function canApply(info: SecurityInfo, inputs: SecurityInputs): boolean {
  return (
    (inputs.openPassword !== "" || restricts(inputs)) &&
    inputs.confirm === inputs.openPassword &&
    !permissionsPasswordInvalid(inputs) &&
    mayChange(info, inputs)
  );
}

export const canRemove = (info: SecurityInfo, inputs: SecurityInputs) => info.encrypted && mayChange(info, inputs);

const orNull = (text: string) => (text === "" ? null : text);

/** Sets or changes the protection; empty passwords are sent as null. */
export function applyOptions(inputs: SecurityInputs): SecurityOptions {
  return {
    openPassword: orNull(inputs.openPassword),
    permissionsPassword: orNull(inputs.permissionsPassword),
    allowPrint: inputs.allowPrint,
    allowCopy: inputs.allowCopy,
    allowEdit: inputs.allowEdit,
    currentPassword: orNull(inputs.currentPassword),
  };
}

/** Removes every protection. */
export function removeOptions(inputs: SecurityInputs): SecurityOptions {
  return { allowPrint: true, allowCopy: true, allowEdit: true, currentPassword: orNull(inputs.currentPassword) };
}
