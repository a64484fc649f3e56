// The window chrome's own texts, chosen by the page language attribute (they
// do not go through the translator).

export interface ChromeTexts {
  minimize: string;
  maximize: string;
  restore: string;
  close: string;
  restartToUpdate: string;
}

const row = (minimize: string, maximize: string, restore: string, close: string, restartToUpdate: string) => ({
  minimize,
  maximize,
  restore,
  close,
  restartToUpdate,
});

const TEXTS: Record<string, ChromeTexts> = {
  en: row("Minimize", "Maximize", "Restore", "Close", "Restart to update"),
  ko: row("최소화", "최대화", "이전 크기로", "닫기", "다시 시작해 업데이트"),
  ja: row("最小化", "最大化", "元のサイズに戻す", "閉じる", "再起動して更新"),
  es: row("Minimizar", "Maximizar", "Restaurar", "Cerrar", "Reiniciar para actualizar"),
  fr: row("Réduire", "Agrandir", "Restaurer", "Fermer", "Redémarrer pour mettre à jour"),
  pt: row("Minimizar", "Maximizar", "Restaurar", "Fechar", "Reiniciar para atualizar"),
  id: row("Perkecil", "Perbesar", "Pulihkan", "Tutup", "Mulai ulang untuk memperbarui"),
  th: row("ย่อ", "ขยาย", "คืนขนาด", "ปิด", "รีสตาร์ตเพื่ออัปเดต"),
  hi: row("छोटा करें", "बड़ा करें", "पहले जैसा करें", "बंद करें", "अपडेट के लिए फिर से शुरू करें"),
  bn: row("ছোট করুন", "বড় করুন", "আগের আকারে", "বন্ধ করুন", "আপডেট করতে আবার চালু করুন"),
  ta: row("சிறிதாக்கு", "பெரிதாக்கு", "மீட்டமை", "மூடு", "புதுப்பிக்க மறுதொடக்கு"),
  te: row("చిన్నది చేయి", "పెద్దది చేయి", "పునరుద్ధరించు", "మూసివేయి", "అప్డేట్ కోసం మళ్లీ ప్రారంభించండి"),
  mr: row("लहान करा", "मोठे करा", "पूर्वीसारखे करा", "बंद करा", "अपडेटसाठी पुन्हा सुरू करा"),
};

export function chromeTextsFor(pageLang: string | null | undefined): ChromeTexts {
  let lang = (pageLang || "en").split("-")[0].toLowerCase();
  if (lang === "jp") lang = "ja";
  return TEXTS[lang] ?? TEXTS.en;
}
