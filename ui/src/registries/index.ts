export * from "./createRegistry";
export * from "./registries";
export * from "./useRegistry";
export * from "./viewStore";
export * from "./saveGuards";
