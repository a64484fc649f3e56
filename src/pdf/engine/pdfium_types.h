#pragma once
// The types of PDFium's public C interface that this program uses, declared
// here because the library is loaded at run time and no header ships with it.
// Layouts follow PDFium's public headers (fpdfview.h and its siblings).

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
typedef struct fpdf_textpage_t__* FPDF_TEXTPAGE;
typedef struct fpdf_bitmap_t__* FPDF_BITMAP;
typedef struct fpdf_form_handle_t__* FPDF_FORMHANDLE;
typedef struct fpdf_pageobject_t__* FPDF_PAGEOBJECT;
typedef struct fpdf_pageobjectmark_t__* FPDF_PAGEOBJECTMARK;
typedef struct fpdf_link_t__* FPDF_LINK;
typedef struct fpdf_pagelink_t__* FPDF_PAGELINK;
typedef struct fpdf_action_t__* FPDF_ACTION;
typedef struct fpdf_dest_t__* FPDF_DEST;
typedef struct fpdf_bookmark_t__* FPDF_BOOKMARK;
typedef struct fpdf_annotation_t__* FPDF_ANNOTATION;
typedef struct fpdf_schhandle_t__* FPDF_SCHHANDLE;
typedef struct fpdf_font_t__* FPDF_FONT;
typedef struct fpdf_pathsegment_t* FPDF_PATHSEGMENT;
typedef struct fpdf_glyphpath_t__* FPDF_GLYPHPATH;
typedef struct fpdf_structtree_t__* FPDF_STRUCTTREE;

typedef int FPDF_BOOL;
typedef int FPDF_RESULT;
typedef unsigned long FPDF_DWORD;
typedef const char* FPDF_BYTESTRING;
typedef const char* FPDF_STRING;
typedef const unsigned short* FPDF_WIDESTRING;
typedef unsigned short FPDF_WCHAR;

typedef struct FS_SIZEF_ {
  float width;
  float height;
} FS_SIZEF;

typedef struct FS_RECTF_ {
  float left;
  float top;
  float right;
  float bottom;
} FS_RECTF;

typedef struct FS_MATRIX_ {
  float a, b, c, d, e, f;
} FS_MATRIX;

typedef struct FS_POINTF_ {
  float x;
  float y;
} FS_POINTF;

typedef struct FS_QUADPOINTSF {
  float x1, y1, x2, y2, x3, y3, x4, y4;
} FS_QUADPOINTSF;

typedef struct FPDF_IMAGEOBJ_METADATA {
  unsigned int width;
  unsigned int height;
  float horizontal_dpi;
  float vertical_dpi;
  unsigned int bits_per_pixel;
  int colorspace;
  int marked_content_id;
} FPDF_IMAGEOBJ_METADATA;

typedef struct FPDF_LIBRARY_CONFIG_ {
  int version;
  const char** m_pUserFontPaths;
  void* m_pIsolate;
  unsigned int m_v8EmbedderSlot;
  void* m_pPlatform;
  int m_RendererType;
} FPDF_LIBRARY_CONFIG;

typedef struct FPDF_FILEWRITE_ {
  int version;
  int (*WriteBlock)(struct FPDF_FILEWRITE_* pThis, const void* pData, unsigned long size);
} FPDF_FILEWRITE;

// A reader PDFium pulls bytes from (FPDFImageObj_LoadJpegFileInline).
typedef struct FPDF_FILEACCESS_ {
  unsigned long m_FileLen;
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* pBuf, unsigned long size);
  void* m_Param;
} FPDF_FILEACCESS;

// The form-fill information block. The program passes version 2 with every
// callback left null; every member of the real layout is a pointer or an int
// padded to pointer size, so a zeroed block of generous size stands in for it.
typedef struct FPDF_FORMFILLINFO_ {
  int version;
  void* members[64];
} FPDF_FORMFILLINFO;

// The system font source PDFium asks when a document does not embed a font
// (fpdf_sysfontinfo.h). Version 1: PDFium calls EnumFonts once before it
// maps its first font.
typedef struct _FPDF_SYSFONTINFO {
  int version;
  void (*Release)(struct _FPDF_SYSFONTINFO* pThis);
  void (*EnumFonts)(struct _FPDF_SYSFONTINFO* pThis, void* pMapper);
  void* (*MapFont)(struct _FPDF_SYSFONTINFO* pThis, int weight, FPDF_BOOL bItalic, int charset, int pitch_family,
                   const char* face, FPDF_BOOL* bExact);
  void* (*GetFont)(struct _FPDF_SYSFONTINFO* pThis, const char* face);
  unsigned long (*GetFontData)(struct _FPDF_SYSFONTINFO* pThis, void* hFont, unsigned int table, unsigned char* buffer,
                               unsigned long buf_size);
  unsigned long (*GetFaceName)(struct _FPDF_SYSFONTINFO* pThis, void* hFont, char* buffer, unsigned long buf_size);
  int (*GetFontCharset)(struct _FPDF_SYSFONTINFO* pThis, void* hFont);
  void (*DeleteFont)(struct _FPDF_SYSFONTINFO* pThis, void* hFont);
} FPDF_SYSFONTINFO;

}  // extern "C"

// Error codes of FPDF_GetLastError.
inline constexpr unsigned long kFpdfErrSuccess = 0;
inline constexpr unsigned long kFpdfErrUnknown = 1;
inline constexpr unsigned long kFpdfErrFile = 2;
inline constexpr unsigned long kFpdfErrFormat = 3;
inline constexpr unsigned long kFpdfErrPassword = 4;
inline constexpr unsigned long kFpdfErrSecurity = 5;
inline constexpr unsigned long kFpdfErrPage = 6;

// Pixel formats of FPDFBitmap_GetFormat.
inline constexpr int kFpdfBitmapFormatGray = 1;
inline constexpr int kFpdfBitmapFormatBgr = 2;
inline constexpr int kFpdfBitmapFormatBgrx = 3;
inline constexpr int kFpdfBitmapFormatBgra = 4;

// Font descriptor flags of FPDFText_GetFontInfo.
inline constexpr int kFontFlagItalic = 0x40;
inline constexpr int kFontFlagForceBold = 0x40000;

// Font types of FPDFText_LoadFont.
inline constexpr int kFpdfFontTrueType = 2;

// Page object types of FPDFPageObj_GetType.
inline constexpr int kFpdfPageObjText = 1;
inline constexpr int kFpdfPageObjImage = 3;
inline constexpr int kFpdfPageObjForm = 5;
