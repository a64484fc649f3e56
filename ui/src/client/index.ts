export * from "./commands";
export * from "./errors";
export * from "./events";
export * from "./shellOps";
export { inShell, isMac } from "./shellEnvironment";
export type * from "./types";
