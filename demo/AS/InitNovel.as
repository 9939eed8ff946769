// ノベル設定スクリプト: ノベルシーンに入るたびに実行される。
// 文字バッファ、描画ソース、レンダラー、禁則、話者のボイス設定をここで用意する。

// 行頭に来てはいけない文字と、行末に来てはいけない文字。
const string kNotHead = "、。，．・：；？！ー…‥」』）］｝〉》ぁぃぅぇぉっゃゅょァィゥェォッャュョ";
const string kNotTail = "「『（［｛〈《";

void Initialize()
{
	// メッセージウィンドウ: 本文はバッファ 0 (横 30 文字、3 行)、名前はバッファ 1。
	AddTextBuffer(24, 0, 720, 96, 24, 32, 0);
	AddTextBuffer(24, 0, 240, 32, 24, 32, 0);
	SetTextBufferForMessageWindow(0, 1);

	// ログ画面: 4 行、各行に本文 (2 行分) と名前のバッファ。明朝体。
	for (int row = 0; row < 4; ++row) {
		const int text = 2 + 2 * row;
		AddTextBufferFont(20, "ＭＳ 明朝", 640, 56, 20, 28, true, 0);
		AddTextBufferFont(20, "ＭＳ 明朝", 200, 28, 20, 28, true, 0);
		AddTextBufferForLogWindow(text, text + 1);
	}

	// 描画ソース: 単一テクスチャ 4、パーツテクスチャ 4、レンダーバッファ 1。
	// レンダーバッファ 0 は画面と同じ大きさで透過あり、レイヤー 5 がそこへ描かれる。
	SetRenderSourceCnt(4, 4, 1);
	SetRenderBuffer(0, 800, 600, 0);

	// レンダラー: 0 背景、1 立ち絵、2 レンダーバッファ、3 クロスフェード、4 表情、5 画面の色。
	AddSingleTextureRenderer(0);
	AddSingleTextureRenderer(1);
	AddRenderingBufferRenderer(2);
	AddAlphaFadeTextureRenderer(3);
	AddPartTextureRenderer(4);
	AddPolygonRenderer(5);

	// 演出スクリプト: 一回きりのものを 4 本、常駐するものを 8 本まで。
	SetDirectionScript(4, 8);

	// 1 行 28 文字、行頭禁則で 1 文字まではみ出してよい。名前付きの行は 2 行目から字下げ。
	SetWordWrap(28, 1, true);
	ClearNotHeadString();
	AddNotHeadString(kNotHead);
	ClearNotTailString();
	AddNotTailString(kNotTail);

	// 話者のボイス: 知らない話者は鳴らさない (有効スイッチのない設定番号)。
	SetDefaultCharSetting(CFG_VOLUME_VOICE, 2, 0xFFFFFFFF);
	// ユキとハル: システム設定スクリプトのオン・オフと音量、ボイスの最大音量。
	SetCharSetting("yuki", USER_CFG_INDEX + 1, 2, USER_CFG_INDEX + 0);
	SetCharSetting("haru", USER_CFG_INDEX + 3, 2, USER_CFG_INDEX + 2);
}
