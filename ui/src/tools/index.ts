export * from "./errorTexts";
export * from "./jobRunner";
export * from "./pageScope";
export * from "./toolJobs";
