export * from "./errorTexts";
export * from "./jobRunner";
export * from "./pageScope";
export * from "./toolJobs";
export * from "./pageGeometry";
export * from "./selectionRanges";
